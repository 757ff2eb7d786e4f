// Panel visibility.
#include "platform/widgets/panel.h"

#include "platform/scene/game_object.h"
#include "platform/scene/type_builder.h"

namespace zirh {

// The operations set the active state of the panel's game object, not a flag of the image;
// toggling negates activeSelf, so two toggles in a row restore it.
void Panel::Describe(TypeBuilder<Panel>& t) {
  t.Operation("Show", &Panel::Show)
      .Operation("Hide", &Panel::Hide)
      .Operation("SetVisible", &Panel::SetVisible)
      .Operation("ToggleVisible", &Panel::ToggleVisible);
}
ZIRH_REGISTER_COMPONENT(Panel, Image)

void Panel::Show() { gameObject().SetActive(true); }
void Panel::Hide() { gameObject().SetActive(false); }
void Panel::SetVisible(bool visible) { gameObject().SetActive(visible); }
void Panel::ToggleVisible() { gameObject().SetActive(!gameObject().activeSelf()); }

}  // namespace zirh
