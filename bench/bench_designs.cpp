/*
 * Sets picture paths and effect strengths on a design the caller already holds, leaving other
 * fields as they were. The paths come from bench_files(), so the first call may have to generate
 * the pictures.
 */
#include "bench_designs.h"

#include "bench_files.h"

namespace zev::bench {

void use_picture_design(render::DesignSettings& design) {
  const BenchFiles& files = bench_files();
  design.use_bg_image.set(true);
  design.bg_image_path = files.background;
  design.use_stripe_image.set(true);
  design.stripe_image_path = files.stripe;
}

void use_weathering(render::DesignSettings& design) {
  const BenchFiles& files = bench_files();
  design.apply_dirt_effect.set(true);
  design.dirt_intensity.set(60);
  design.texture_image_path = files.dirt;
  design.apply_wear_effect_var.set(true);
  design.wear_intensity.set(40);
  design.wear_texture_path = files.wear;
}

void use_large_design(render::DesignSettings& design, const std::string& background) {
  use_picture_design(design);
  // Must come after use_picture_design, which has just set this path to the PNG background.
  design.bg_image_path = background;
  design.enable_image.set(true);
  design.shape_image_path = bench_files().shape;
  use_weathering(design);
}

}  // namespace zev::bench
