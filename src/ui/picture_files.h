#pragma once
// The picture files of a design as the window shows them: each picture button's tooltip
// names the file that it holds and says when that file is missing, an opened design
// lists the pictures that were not found, and while a picture that the design uses is
// missing, the window says so. Whether a file counts is decided as the render decides it.

#include <QString>
#include <array>
#include <string>
#include <vector>

#include "render/design_settings.h"

class QAbstractButton;

namespace zev::ui {

// A picture button's text, the design field that its picker fills and the check box
// that must be ticked for the render to read that field.
struct PictureButton {
  const char* text;
  std::string render::DesignSettings::*field;
  render::BoundValue<bool> render::DesignSettings::*used;
};

inline constexpr std::array<PictureButton, 5> kPictureButtons{{
    {"Stripe Image", &render::DesignSettings::stripe_image_path,
     &render::DesignSettings::use_stripe_image},
    {"Shape Image", &render::DesignSettings::shape_image_path,
     &render::DesignSettings::enable_image},
    {"Background Image", &render::DesignSettings::bg_image_path,
     &render::DesignSettings::use_bg_image},
    {"Dirt Texture", &render::DesignSettings::texture_image_path,
     &render::DesignSettings::apply_dirt_effect},
    {"Wear Texture", &render::DesignSettings::wear_texture_path,
     &render::DesignSettings::apply_wear_effect_var},
}};

// Whether the render reads the picture at `path`: it is not empty and names something
// (a file that cannot be reached counts, and fails with its reason).
bool picture_counts(const std::string& path);

// The stripe picture takes the place of the stripe's colours and border.
bool stripe_picture_used(const render::DesignSettings& design);

// The picture takes the place of the shape menu's shape and of its colours and border.
bool picture_is_the_shape(const render::DesignSettings& design);

// The background picture takes the place of the background colour, transparent or not.
bool background_picture_used(const render::DesignSettings& design);

// The tooltip for a picture button whose field holds `path`.
QString picture_tooltip(const std::string& path);

// Gives `button` the tooltip of the file in `path` (a field that outlives the button),
// worked out afresh each time the tooltip is about to show.
void show_picture_in_tooltip(QAbstractButton* button, const std::string& path);

// "<button text>: <path>" for every picture that the design names and that does not exist.
std::vector<std::string> missing_pictures(const render::DesignSettings& design);

// The picture as the window names it: the button's text and the file, in quotes.
std::string named_picture(const PictureButton& picture, const render::DesignSettings& design);

// The pictures that the design uses (named, with their check box ticked) and that do not
// exist: the render goes on without them.
std::vector<PictureButton> missing_used_pictures(const render::DesignSettings& design);

}  // namespace zev::ui
