// The project's content with a test's own scenes in place of the maps of those names, for a
// headless game started with --content.
#pragma once

#include <filesystem>

namespace zirh::test {

// Under dir: a content folder with the project's templates, sprites and data, and every scene
// file of `scenes` (a folder under tests/).
inline std::filesystem::path ContentOverlay(const std::filesystem::path& dir, const std::filesystem::path& scenes) {
  namespace fs = std::filesystem;
  fs::path content = dir / "content";
  fs::create_directories(content / "scenes");
  for (const char* part : {"templates", "sprites", "data", "layers.json"})
    fs::create_symlink(fs::path(ZIRH_SOURCE_DIR) / "content" / part, content / part);
  for (const auto& scene : fs::directory_iterator(fs::path(ZIRH_SOURCE_DIR) / "tests" / scenes))
    fs::copy_file(scene.path(), content / "scenes" / scene.path().filename());
  return content;
}

}  // namespace zirh::test
