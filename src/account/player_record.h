// The player record's layout in the cloud database: its root key, its variables, and the tank and
// bullet ids under its ownership flags.
#pragma once

#include <array>
#include <string>
#include <string_view>

namespace zirh {

namespace PlayerRecord {
// Every account's record is the child "users"/<user id>.
inline constexpr std::string_view Root = "users";

inline constexpr std::string_view Username = "username";
inline constexpr std::string_view Kills = "kills";
inline constexpr std::string_view Deaths = "deaths";
inline constexpr std::string_view Score = "score";
inline constexpr std::string_view Money = "money";
inline constexpr std::string_view Xp = "xp";
// Objects of booleans, one per tank id and per bought bullet id.
inline constexpr std::string_view Tanks = "tanks";
inline constexpr std::string_view Bullets = "bullets";

// Money written at registration: exactly one basic tank's price.
inline constexpr int StartingMoney = 500;

// The paths of an ownership flag inside the record.
inline std::string TankFlag(std::string_view id) { return std::string(Tanks) + "/" + std::string(id); }
inline std::string BulletFlag(std::string_view id) { return std::string(Bullets) + "/" + std::string(id); }
}  // namespace PlayerRecord

namespace TankIds {
inline constexpr std::string_view Blue = "blue";
inline constexpr std::string_view Green = "green";
inline constexpr std::string_view Red = "red";
inline constexpr std::string_view White = "white";
inline constexpr std::string_view Op = "op";
inline constexpr std::string_view DShooter = "dshooter";
inline constexpr std::string_view Ally = "ally";
// In the record's order.
inline constexpr std::array<std::string_view, 7> All = {Blue, Green, Red, White, Op, DShooter, Ally};
// The four tanks priced 500; the garage offers them until the shop refresh says otherwise.
inline constexpr std::array<std::string_view, 4> Basic = {Blue, Green, Red, White};
}  // namespace TankIds

namespace BulletIds {
// The standard shell: always owned, so the record has no flag for it.
inline constexpr std::string_view Player = "player";
inline constexpr std::string_view Ally = "ally";
inline constexpr std::string_view Missile = "missile";
inline constexpr std::string_view Penetrator = "penetrator";
// The ids with a flag in the record, in its order.
inline constexpr std::array<std::string_view, 3> Bought = {Ally, Missile, Penetrator};
}  // namespace BulletIds

}  // namespace zirh
