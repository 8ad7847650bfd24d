#pragma once
// ImagePreviewGenerator: the one object that holds the design and offers every named
// operation of the editor. It owns the design settings, the main window's content and
// the previews; its member functions are thin: rendering goes to the render core
// (render/), export and the sibling tools to export/, and the window side lives in ui/.
//
// The members come in groups, each in a file of its own, as Qt's examples keep the
// window that builds controls apart from the area that paints (preview_canvas.h):
//   image_preview_generator.cpp  construction, the window and the refresh
//   render_operations.cpp        the render operations, handed to the render core
//   control_panel.cpp            the control panel, built once by the constructor
//   pickers.cpp                  the colour chooser and the five file pickers
//   export_actions.cpp           the set widget and set export buttons
//   design_actions.cpp           design files, reset, undo and redo, and the keys' help;
//                                every change of the design passes design_changed()
//   unsaved_changes.cpp          the question before unsaved changes are lost
//   menu_bar.cpp                 the menu bar, its keys and the recent designs
//   window_drops.cpp             files dropped on the window
// The declarations below follow the same groups.

#include <map>
#include <optional>
#include <string>

#include "io/picture_store.h"
#include "render/design_settings.h"
#include "render/draw_surface.h"
#include "render/raster.h"
#include "render/render_context.h"
#include "ui/bound_controls.h"
#include "ui/design_history.h"

class QLayout;
class QMenu;
class QString;
class QWidget;

namespace zev::ui {

class PreviewCanvas;

class ImagePreviewGenerator {
 public:
  // ---- image_preview_generator.cpp: construction, the window and the refresh

  // Sets the title, gives the settings their defaults, makes the game resource folder,
  // builds the control panel and the canvas and runs the first refresh. Throws
  // zev::Error when the resource folder cannot be made.
  explicit ImagePreviewGenerator(QWidget* root);
  ImagePreviewGenerator(const ImagePreviewGenerator&) = delete;
  ImagePreviewGenerator& operator=(const ImagePreviewGenerator&) = delete;

  // The refresh: clears the canvas, renders the column counts 1, 2 and 3 and shows
  // them. Throws zev::Error when a render fails; the canvas then shows why.
  void generate_previews();

  render::DesignSettings& design() { return design_; }
  const render::DesignSettings& design() const { return design_; }
  QWidget* root() const { return root_; }
  PreviewCanvas* canvas() const { return canvas_; }

  // ---- render_operations.cpp: rendering, from the settings as they are now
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

  // ---- pickers.cpp: store what the chooser gives back, then refresh
  void choose_color(const std::string& color_var);
  void choose_stripe_image();
  void choose_shape_image();
  void choose_bg_image();
  void choose_texture_image();
  void choose_wear_texture();
  // A file dropped on the picture button with the text `button`: its picker takes it as
  // if it had been chosen in the file chooser.
  void drop_picture(const QString& button, const std::string& path);

  // ---- export_actions.cpp: sibling tools and set export
  void run_insignia_script();
  void create_mod();

  // ---- design_actions.cpp: design files and history, reached from the menu bar and its keys
  // (Ctrl+O, Ctrl+S, Ctrl+Shift+S, Ctrl+N, Ctrl+Z, Ctrl+Shift+Z or Ctrl+Y, F1). A design file
  // that cannot be read or written changes nothing: a warning box names the file and the
  // cause, and the failure is reported on standard error. Opening and resetting ask first
  // when the design has unsaved changes.
  void open_design();                              // asks for a file, replaces the design with it
  void open_design_file(const std::string& path);  // opens `path`, without asking anything
  // Each returns true when the design was saved; false after a cancel or a failure.
  bool save_design();     // to the file opened or last saved, else as save_design_as
  bool save_design_as();  // asks for a name, saves there
  void reset_design();    // every setting back to its default; forgets the file
  void undo();
  void redo();
  void show_keys_help();
  // The design file opened or last saved; empty while the design is not saved. The window
  // title names it, with Qt's mark for unsaved changes.
  const std::string& design_file() const { return design_file_; }
  // Whether the design differs from what its file holds, or from the defaults without one.
  bool has_unsaved_changes() const;

  // ---- unsaved_changes.cpp: before the design is replaced or the window closes
  // True when the design may go: nothing is unsaved, or the user saved it or chose to
  // discard it. `before` ends the question: "before closing", ...
  bool let_design_go(const QString& before);
  void quit();  // closes the window, asking first

  // ---- menu_bar.cpp: the menu bar and the keys of its entries
  void open_recent_design(const std::string& path);  // asks first, then opens
  void show_checkerboard(bool shown);                // View menu; remembered for the next run

 private:
  // render_operations.cpp: runs `render` with the design and a picture session of its
  // own, which reads the picture files as they are on disk now.
  template <typename Render>
  auto with_context(const Render& render) const {
    const io::PictureStore::Session pictures(pictures_);
    return render(render::RenderContext{design_, pictures});
  }

  // pickers.cpp
  std::string picture_file(const char* title, const char* file_type, const std::string& current);

  // control_panel.cpp
  void build_control_panel(QWidget* controls_frame);

  // design_actions.cpp
  // Records the change just made to design_ as a step of the history, then refreshes.
  void design_changed(const std::string& gesture = {});
  // Puts `design` into the settings and the controls, and `file` when given into the
  // design file in use, without refreshing.
  void show_design(const render::DesignSettings& design,
                   const std::optional<std::string>& file = std::nullopt);
  // Replaces the whole design and its file as one step and refreshes once.
  void replace_design(const DesignState& state);
  DesignState state() const { return {design_, design_file_}; }

  bool save_to(const std::string& path);
  // "ZEV creator" without a design file, else its name; with Qt's mark of unsaved changes.
  void show_title();

  // unsaved_changes.cpp: asks before the window closes as the user or the session closes
  // it; a close that the program makes itself (Quit after asking, a request to end) passes.
  void ask_before_closing();

  // window_drops.cpp: a picture dropped on a picture button goes to its picker; a design
  // file dropped anywhere opens, asking first.
  void accept_drops();

  // menu_bar.cpp
  void build_menu_bar(QLayout* window_layout);
  void fill_recent_menu(QMenu* menu);

  QWidget* root_;
  render::DesignSettings design_;
  // Decoded and scaled pictures kept between refreshes; a cache, so const renders use it.
  mutable io::PictureStore pictures_;
  PreviewCanvas* canvas_ = nullptr;
  ControlDisplay control_display_;
  DesignHistory history_{
      {design_, {}},
      [this](const render::DesignSettings& design, const std::optional<std::string>& file) {
        show_design(design, file);
      }};
  std::string design_file_;
  // What each design file opened or saved in this run holds, for the mark of unsaved
  // changes; a design without a file is compared with the defaults.
  std::map<std::string, render::DesignSettings> saved_designs_;
  // A dropped picture, which its picker takes instead of asking (pickers.cpp).
  std::optional<std::string> dropped_picture_;
};

}  // namespace zev::ui
