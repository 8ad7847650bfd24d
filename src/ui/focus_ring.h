#pragma once
// A clear focus indicator: a ring of two pixels in the palette's highlight colour just
// outside whichever control under `content` has the keyboard focus, whatever the style
// draws (some styles mark focus faintly, or only after a key press).

class QWidget;

namespace zev::ui {

void show_keyboard_focus(QWidget* content);

}  // namespace zev::ui
