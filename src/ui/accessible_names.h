#pragma once
// Names for screen readers. Buttons and check boxes are named by their text already; a
// slider and the shape menu are named by the label beside them ("Stripe Height"), and
// every label by its text. The previews name themselves (preview_canvas.h).

class QWidget;

namespace zev::ui {

// Names the controls of every group under `controls_frame`.
void name_controls(QWidget* controls_frame);

}  // namespace zev::ui
