/*
 * Each file builder turns a spec and a callback into the bytes of a complete picture file.
 * png_file and jpeg_file ask the callback for samples row by row and hand the rows to a library
 * writer, while gif_file asks for palette indexes and packs the codes itself. png_chunk,
 * with_jpeg_segment and exif_block make or insert the smaller pieces that such files carry. The
 * functions share no state, and equal arguments give equal pictures as long as the callback does.
 * Within the two library writers the order of calls matters: settings first, then the header, then
 * the pixels.
 */
#include "coded_pictures.h"

#include <png.h>
#include <zlib.h>

// clang-format off
#include <cstdio>
#include <jpeglib.h>
// clang-format on

#include <cstdlib>
#include <stdexcept>

namespace zev::test {
namespace {

// libpng calls this repeatedly with successive pieces of the file. The io pointer is the
// QByteArray that png_file registered, which therefore has to outlive the writing.
void append_to(png_structp png, png_bytep data, png_size_t length) {
  static_cast<QByteArray*>(png_get_io_ptr(png))
      ->append(reinterpret_cast<const char*>(data), static_cast<qsizetype>(length));
}

// Samples per pixel to ask of the rule. A palette picture has one, the index, although its colours
// have three parts; RGB with alpha falls to the default of 4.
int channels_of(int colour_type) {
  switch (colour_type) {
    case PNG_COLOR_TYPE_GRAY:
    case PNG_COLOR_TYPE_PALETTE:
      return 1;
    case PNG_COLOR_TYPE_GRAY_ALPHA:
      return 2;
    case PNG_COLOR_TYPE_RGB:
      return 3;
    default:
      return 4;
  }
}

void set_transparency(png_structp png, png_infop info, const PngSpec& spec,
                      const SampleRule& sample) {
  if (spec.colour_type == PNG_COLOR_TYPE_PALETTE) {
    // One alpha for each palette entry: depth 2 gives 4 of them, depth 8 gives 256. That matches
    // the palette's size in png_file, and PNG allows no more alphas than entries.
    std::vector<png_byte> alphas(std::size_t{1} << spec.depth);
    for (std::size_t i = 0; i < alphas.size(); ++i) {
      alphas[i] = palette_channel(static_cast<int>(i), 3);
    }
    png_set_tRNS(png, info, alphas.data(), static_cast<int>(alphas.size()), nullptr);
    return;
  }
  // The colour of the first pixel is the transparent one.
  png_color_16 colour{};
  // One struct serves both kinds of file: grey files use the gray field, RGB files the other
  // three. Other pixels that have exactly this colour become transparent too.
  colour.gray = static_cast<png_uint_16>(sample(0, 0, 0));
  colour.red = colour.gray;
  colour.green = static_cast<png_uint_16>(sample(0, 0, 1));
  colour.blue = static_cast<png_uint_16>(sample(0, 0, 2));
  png_set_tRNS(png, info, nullptr, 0, &colour);
}

}  // namespace

// A fixed formula, so a test can work out the expected colour by itself. Index 2, channel 1 gives
// 146 + 101 + 17 = 264, which wraps to 8. Since 73 is odd, the 256 indexes give 256 different
// values within a channel.
std::uint8_t palette_channel(int index, int channel) {
  return static_cast<std::uint8_t>((index * 73 + channel * 101 + 17) & 0xFF);
}

QByteArray png_file(const PngSpec& spec, const SampleRule& sample) {
  QByteArray out;
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  png_infop info = png_create_info_struct(png);
  // Without error callbacks libpng reports a failure by jumping back to this point, so the jump
  // target is set before the first call that writes.
  if (setjmp(png_jmpbuf(png)) != 0) {
    throw std::runtime_error("libpng could not write the test picture");
  }
  png_set_write_fn(png, &out, append_to, nullptr);
  png_set_IHDR(png, info, static_cast<png_uint_32>(spec.width),
               static_cast<png_uint_32>(spec.height), spec.depth, spec.colour_type,
               spec.interlaced ? PNG_INTERLACE_ADAM7 : PNG_INTERLACE_NONE,
               PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
  if (spec.colour_type == PNG_COLOR_TYPE_PALETTE) {
    std::vector<png_color> palette(std::size_t{1} << spec.depth);
    for (std::size_t i = 0; i < palette.size(); ++i) {
      const int n = static_cast<int>(i);
      palette[i] = {palette_channel(n, 0), palette_channel(n, 1), palette_channel(n, 2)};
    }
    png_set_PLTE(png, info, palette.data(), static_cast<int>(palette.size()));
  }
  if (spec.transparency) {
    set_transparency(png, info, spec, sample);
  }
  if (!spec.exif.isEmpty()) {
    png_set_eXIf_1(png, info, static_cast<png_uint_32>(spec.exif.size()),
                   reinterpret_cast<png_bytep>(const_cast<char*>(spec.exif.data())));
  }
  // This writes the chunks set so far, which is why the palette, transparency and EXIF data are
  // set above it.
  png_write_info(png, info);
  // The rows below hold one byte per sample whatever the depth. Packing lets libpng squeeze them:
  // at depth 2, four bytes become one.
  if (spec.depth < 8) {
    png_set_packing(png);
  }
  const int channels = channels_of(spec.colour_type);
  const int bytes = spec.depth == 16 ? 2 : 1;
  // All rows are kept until the image is written, because an interlaced picture goes over them in
  // several passes. Each row is filled before its pointer is taken, so no later growth can move
  // its data.
  std::vector<std::vector<png_byte>> rows(static_cast<std::size_t>(spec.height));
  std::vector<png_bytep> row_pointers;
  for (int y = 0; y < spec.height; ++y) {
    auto& row = rows[static_cast<std::size_t>(y)];
    for (int x = 0; x < spec.width; ++x) {
      for (int c = 0; c < channels; ++c) {
        const int v = sample(x, y, c);
        if (bytes == 2) {
          // PNG stores 16-bit samples high byte first: 0x1234 becomes 0x12, 0x34.
          row.push_back(static_cast<png_byte>(v >> 8));
        }
        row.push_back(static_cast<png_byte>(v & 0xFF));
      }
    }
    row_pointers.push_back(row.data());
  }
  png_write_image(png, row_pointers.data());
  png_write_end(png, nullptr);
  png_destroy_write_struct(&png, &info);
  return out;
}

QByteArray png_chunk(const char* type, const QByteArray& data) {
  QByteArray chunk;
  for (const int shift : {24, 16, 8, 0}) {
    chunk += static_cast<char>((data.size() >> shift) & 0xFF);
  }
  chunk += QByteArray(type, 4) + data;
  // The CRC skips the four length bytes and is taken before it is appended itself. For 5 bytes of
  // data it covers 9 bytes, and the whole chunk has 17.
  const auto crc =
      static_cast<std::uint32_t>(crc32(0, reinterpret_cast<const Bytef*>(chunk.constData() + 4),
                                       static_cast<uInt>(chunk.size() - 4)));
  for (const int shift : {24, 16, 8, 0}) {
    chunk += static_cast<char>((crc >> shift) & 0xFF);
  }
  return chunk;
}

QByteArray jpeg_file(const JpegSpec& spec, const SampleRule& sample) {
  jpeg_compress_struct info{};
  jpeg_error_mgr errors{};
  info.err = jpeg_std_error(&errors);
  jpeg_create_compress(&info);
  unsigned char* memory = nullptr;
  unsigned long size = 0;
  // Given a null buffer, libjpeg allocates one and enlarges it as needed; the caller has to free
  // it.
  jpeg_mem_dest(&info, &memory, &size);
  info.image_width = static_cast<JDIMENSION>(spec.width);
  info.image_height = static_cast<JDIMENSION>(spec.height);
  const int channels = spec.colours == JpegColours::grey  ? 1
                       : spec.colours == JpegColours::rgb ? 3
                                                          : 4;
  info.input_components = channels;
  info.in_color_space = spec.colours == JpegColours::grey  ? JCS_GRAYSCALE
                        : spec.colours == JpegColours::rgb ? JCS_RGB
                                                           : JCS_CMYK;
  // The defaults depend on the input colour space, so that is set first. They also reset the
  // sampling factors, so those are changed afterwards.
  jpeg_set_defaults(&info);
  jpeg_set_quality(&info, 90, TRUE);
  // Only the first component is changed. In a colour picture the chroma components stay at 1 x 1,
  // so 2 x 1 here halves the chroma's width but not its height.
  info.comp_info[0].h_samp_factor = spec.luma_h;
  info.comp_info[0].v_samp_factor = spec.luma_v;
  if (spec.progressive) {
    jpeg_simple_progression(&info);
  }
  jpeg_start_compress(&info, TRUE);
  std::vector<JSAMPLE> row(static_cast<std::size_t>(spec.width * channels));
  // jpeg_write_scanlines advances next_scanline, so the loop has no counter of its own and one row
  // buffer is reused.
  while (info.next_scanline < info.image_height) {
    const int y = static_cast<int>(info.next_scanline);
    for (int x = 0; x < spec.width; ++x) {
      for (int c = 0; c < channels; ++c) {
        row[static_cast<std::size_t>(x * channels + c)] = static_cast<JSAMPLE>(sample(x, y, c));
      }
    }
    JSAMPROW rows[] = {row.data()};
    jpeg_write_scanlines(&info, rows, 1);
  }
  jpeg_finish_compress(&info);
  jpeg_destroy_compress(&info);
  // The pointer and size are final only after jpeg_finish_compress. Destroying the compressor
  // leaves this buffer alone, so it is copied and then freed.
  QByteArray out(reinterpret_cast<const char*>(memory), static_cast<qsizetype>(size));
  std::free(memory);
  return out;
}

QByteArray with_jpeg_segment(const QByteArray& jpeg, int marker, const QByteArray& data) {
  // The length field counts its own two bytes: 3 bytes of data give 5. Being 16 bits wide, it has
  // room for at most 65533 bytes of data.
  const qsizetype length = data.size() + 2;
  QByteArray segment;
  segment += static_cast<char>(0xFF);
  segment += static_cast<char>(marker);
  segment += static_cast<char>(length >> 8);
  segment += static_cast<char>(length & 0xFF);
  segment += data;
  return jpeg.left(2) + segment + jpeg.mid(2);
}

QByteArray exif_block(int orientation, bool big_endian) {
  QByteArray tiff;
  const auto u16 = [&](int v) {
    const char high = static_cast<char>(v >> 8);
    const char low = static_cast<char>(v & 0xFF);
    tiff += big_endian ? high : low;
    tiff += big_endian ? low : high;
  };
  // The halves are ordered here and the bytes within each half by u16. 640 is 00 00 02 80 in
  // big-endian order and 80 02 00 00 in little-endian.
  const auto u32 = [&](std::uint32_t v) {
    u16(static_cast<int>(big_endian ? v >> 16 : v & 0xFFFF));
    u16(static_cast<int>(big_endian ? v & 0xFFFF : v >> 16));
  };
  tiff += big_endian ? "MM" : "II";
  u16(42);
  // The first directory starts at offset 8, directly after this header; the next value is its
  // number of entries.
  u32(8);
  u16(2);
  // ImageWidth (LONG 1) first, as cameras write it, then Orientation (SHORT 1).
  u16(0x0100);
  u16(4);
  u32(1);
  u32(640);
  u16(0x0112);
  u16(3);
  u32(1);
  // A SHORT fills the first two bytes of the four-byte value field in either byte order, and the
  // zero after it pads the rest.
  u16(orientation);
  u16(0);
  u32(0);  // no next directory
  return tiff;
}

QByteArray gif_file(int width, int height, const std::vector<std::uint32_t>& rgb_palette,
                    const std::function<int(int x, int y)>& index) {
  QByteArray gif("GIF89a");
  const auto u16 = [&](int v) {
    gif += static_cast<char>(v & 0xFF);
    gif += static_cast<char>(v >> 8);
  };
  u16(width);
  u16(height);
  gif += static_cast<char>(0xF1);  // a global palette of 4 entries
  gif += '\0';
  gif += '\0';
  // The header promises 4 entries, so a shorter palette is filled up with black and entries past
  // the fourth are ignored.
  for (std::size_t i = 0; i < 4; ++i) {
    const std::uint32_t rgb = i < rgb_palette.size() ? rgb_palette[i] : 0;
    gif += static_cast<char>(rgb >> 16);
    gif += static_cast<char>((rgb >> 8) & 0xFF);
    gif += static_cast<char>(rgb & 0xFF);
  }
  gif += ',';
  u16(0);
  u16(0);
  u16(width);
  u16(height);
  gif += '\0';
  gif += '\2';  // LZW minimum code size: codes of 3 bits, clear 4, end 5
  // A clear code before every pixel keeps every code 3 bits wide.
  std::vector<int> codes;
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) {
      codes.push_back(4);
      // The index has to be 0 to 3, as 4 and 5 are the clear and end codes.
      codes.push_back(index(x, y));
    }
  }
  codes.push_back(5);
  QByteArray data;
  unsigned bits = 0;
  int count = 0;
  // Codes are packed from the lowest bit up. A single pixel of index 2 gives the codes 4, 2, 5,
  // which is 4 + 2 * 8 + 5 * 64 = 340 in 9 bits: byte 0x54 goes out in the loop and the remaining
  // bit as 0x01 after it.
  for (const int code : codes) {
    bits |= static_cast<unsigned>(code) << count;
    count += 3;
    while (count >= 8) {
      data += static_cast<char>(bits & 0xFF);
      bits >>= 8;
      count -= 8;
    }
  }
  if (count > 0) {
    data += static_cast<char>(bits & 0xFF);
  }
  // A block's size has to fit in one byte, so 300 bytes go out as blocks of 255 and 45. The zero
  // byte after the loop ends the list.
  for (qsizetype at = 0; at < data.size(); at += 255) {
    const QByteArray block = data.mid(at, 255);
    gif += static_cast<char>(block.size());
    gif += block;
  }
  gif += '\0';
  gif += ';';
  return gif;
}

}  // namespace zev::test
