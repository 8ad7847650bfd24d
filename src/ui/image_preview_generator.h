#pragma once
// ImagePreviewGenerator: the one object that holds the design and offers every named
// operation of the editor. It owns the design settings, the main window's content and
// the previews; its member functions are thin: rendering goes to the render core
// (render/), export and the sibling tools to export/, and the window side lives in ui/.

#include <string>

#include "io/picture_store.h"
#include "render/design_settings.h"
#include "render/draw_surface.h"
#include "render/raster.h"
#include "render/render_context.h"

class QWidget;

namespace zev::ui {

class PreviewCanvas;

class ImagePreviewGenerator {
 public:
  // Sets the title, gives the settings their defaults, makes the game resource folder,
  // builds the control panel and the canvas and runs the first refresh. Throws
  // zev::Error when the resource folder cannot be made.
  explicit ImagePreviewGenerator(QWidget* root);
  ImagePreviewGenerator(const ImagePreviewGenerator&) = delete;
  ImagePreviewGenerator& operator=(const ImagePreviewGenerator&) = delete;

  // Rendering, from the settings as they are now.
  render::Raster create_image_with_effects(int columns) const;
  render::Raster create_image(int columns) const;
  void draw_stripe(render::Raster& img, render::DrawSurface& draw, int x_center,
                   int canvas_height) const;
  void draw_shape(render::DrawSurface& draw, int x_center, int y_center) const;
  void draw_shape_image(render::Raster& img, int x_center, int y_center) const;
  void draw_star(render::DrawSurface& draw, int cx, int cy, int radius, int points,
                 const std::string& color, const std::string& border_color, int border_size) const;
  render::Raster apply_dirted_effect(const render::Raster& img) const;
  render::Raster apply_wear_effect(const render::Raster& img) const;

  // The refresh: clears the canvas, renders the column counts 1, 2 and 3 and shows
  // them. Throws when a render fails; the canvas then stays empty.
  void generate_previews();

  // Pickers: store what the chooser gives back, then refresh.
  void choose_color(const std::string& color_var);
  void choose_stripe_image();
  void choose_shape_image();
  void choose_bg_image();
  void choose_texture_image();
  void choose_wear_texture();

  // Sibling tools and set export.
  void run_insignia_script();
  void create_mod();

  render::DesignSettings& design() { return design_; }
  const render::DesignSettings& design() const { return design_; }
  QWidget* root() const { return root_; }
  PreviewCanvas* canvas() const { return canvas_; }

 private:
  // Runs `render` with the design and a picture session of its own, which reads the
  // picture files as they are on disk now.
  template <typename Render>
  auto with_context(const Render& render) const {
    const io::PictureStore::Session pictures(pictures_);
    return render(render::RenderContext{design_, pictures});
  }
  void build_control_panel(QWidget* controls_frame);

  QWidget* root_;
  render::DesignSettings design_;
  // Decoded and scaled pictures kept between refreshes; a cache, so const renders use it.
  mutable io::PictureStore pictures_;
  PreviewCanvas* canvas_ = nullptr;
};

}  // namespace zev::ui
