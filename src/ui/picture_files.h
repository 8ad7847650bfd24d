#pragma once
// The picture files of a design as the window shows them: each picture button's tooltip
// names the file that it holds and says when that file is missing, and an opened design
// lists the pictures that were not found.

#include <QString>
#include <array>
#include <string>
#include <vector>

#include "render/design_settings.h"

class QAbstractButton;

namespace zev::ui {

// A picture button's text and the design field that its picker fills.
struct PictureButton {
  const char* text;
  std::string render::DesignSettings::*field;
};

inline constexpr std::array<PictureButton, 5> kPictureButtons{{
    {"Stripe Image", &render::DesignSettings::stripe_image_path},
    {"Shape Image", &render::DesignSettings::shape_image_path},
    {"Background Image", &render::DesignSettings::bg_image_path},
    {"Dirt Texture", &render::DesignSettings::texture_image_path},
    {"Wear Texture", &render::DesignSettings::wear_texture_path},
}};

// The tooltip for a picture button whose field holds `path`.
QString picture_tooltip(const std::string& path);

// Gives `button` the tooltip of the file in `path` (a field that outlives the button),
// worked out afresh each time the tooltip is about to show.
void show_picture_in_tooltip(QAbstractButton* button, const std::string& path);

// "<button text>: <path>" for every picture that the design names and that does not exist.
std::vector<std::string> missing_pictures(const render::DesignSettings& design);

}  // namespace zev::ui
