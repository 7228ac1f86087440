// libjpeg reports fatal errors through error_exit, which must not return: we leave with
// longjmp. Only plain C objects live between setjmp and longjmp here, so nothing is skipped.
#include "platform/pictures/pictjpeg.h"

#include <csetjmp>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include <jpeglib.h>

namespace qb::pict {

namespace {

// The libjpeg manager must stay the first member: OnError gets only a pointer to it and casts that
// back to the whole struct to reach the jump buffer.
struct ErrorManager {
    jpeg_error_mgr pub;
    jmp_buf jump;
};

void OnError(j_common_ptr cinfo)
{
    ErrorManager* err = reinterpret_cast<ErrorManager*>(cinfo->err);
    longjmp(err->jump, 1);
}

// Drops warnings and trace text. Warnings are not errors to libjpeg, so a slightly damaged stream
// still decodes to whatever pixels it can give.
void OnMessage(j_common_ptr, int) { }

// Decodes into a malloc'd RGB buffer; returns it (or null) with the dimensions.
unsigned char* DecodeRgb(const uint8_t* data, size_t size, unsigned* width, unsigned* height)
{
    jpeg_decompress_struct cinfo;
    ErrorManager err;
    // Assigned after setjmp and read after longjmp, so it must be volatile; otherwise its value in
    // the error branch would be indeterminate and free could get a stale pointer.
    unsigned char* volatile rgb = nullptr;
    // The error manager goes in before jpeg_create_decompress, which can itself fail and needs
    // error_exit set.
    cinfo.err = jpeg_std_error(&err.pub);
    err.pub.error_exit = OnError;
    err.pub.emit_message = OnMessage;
    // Errors raised by the libjpeg calls below land here; rgb is null until the buffer exists, and
    // freeing null does nothing.
    if (setjmp(err.jump)) {
        jpeg_destroy_decompress(&cinfo);
        std::free(rgb);
        return nullptr;
    }
    jpeg_create_decompress(&cinfo);
    jpeg_mem_src(&cinfo, data, static_cast<unsigned long>(size));
    jpeg_read_header(&cinfo, TRUE);
    // Checked between the header and the pixel allocation, so a tiny stream that claims huge
    // dimensions costs no large buffer.
    if (cinfo.image_width == 0 || cinfo.image_height == 0
        || size_t(cinfo.image_width) * cinfo.image_height > kMaxImagePixels) {
        jpeg_destroy_decompress(&cinfo);
        return nullptr;
    }
    // Must sit between reading the header, which picks a default output space, and starting the
    // decompressor; grey sources then come out as three bytes a pixel too.
    cinfo.out_color_space = JCS_RGB;
    jpeg_start_decompress(&cinfo);
    size_t stride = size_t(cinfo.output_width) * 3;
    rgb = static_cast<unsigned char*>(std::malloc(stride * cinfo.output_height));
    if (!rgb) {
        jpeg_destroy_decompress(&cinfo);
        return nullptr;
    }
    // jpeg_read_scanlines advances output_scanline, which both ends the loop and picks the row:
    // row 2 of a 10-pixel-wide image starts at byte 60.
    while (cinfo.output_scanline < cinfo.output_height) {
        JSAMPROW row = rgb + stride * cinfo.output_scanline;
        jpeg_read_scanlines(&cinfo, &row, 1);
    }
    jpeg_finish_decompress(&cinfo);
    *width = cinfo.output_width;
    *height = cinfo.output_height;
    jpeg_destroy_decompress(&cinfo);
    return rgb;
}

// A destination that appends to a vector. Growing the vector may throw; the exception is
// caught here and turned into a libjpeg error so it never crosses C frames.
struct VectorDest {
    jpeg_destination_mgr pub;
    std::vector<uint8_t>* out;
    JOCTET buffer[4096];
};

// Returns false instead of throwing; the libjpeg callbacks turn that into error_exit, whose
// longjmp then starts outside the catch block.
bool Append(VectorDest* d, size_t n)
{
    try {
        d->out->insert(d->out->end(), d->buffer, d->buffer + n);
        return true;
    } catch (...) {
        return false;
    }
}

void InitDest(j_compress_ptr cinfo)
{
    VectorDest* d = reinterpret_cast<VectorDest*>(cinfo->dest);
    d->pub.next_output_byte = d->buffer;
    d->pub.free_in_buffer = sizeof d->buffer;
}

boolean EmptyDest(j_compress_ptr cinfo)
{
    VectorDest* d = reinterpret_cast<VectorDest*>(cinfo->dest);
    // When libjpeg calls this the whole buffer is full, so all 4096 bytes go out whatever
    // free_in_buffer says.
    if (!Append(d, sizeof d->buffer))
        cinfo->err->error_exit(reinterpret_cast<j_common_ptr>(cinfo));
    d->pub.next_output_byte = d->buffer;
    d->pub.free_in_buffer = sizeof d->buffer;
    return TRUE;
}

void TermDest(j_compress_ptr cinfo)
{
    VectorDest* d = reinterpret_cast<VectorDest*>(cinfo->dest);
    // Only the used part is written: with 96 bytes still free, 4000 of 4096 are appended.
    if (!Append(d, sizeof d->buffer - d->pub.free_in_buffer))
        cinfo->err->error_exit(reinterpret_cast<j_common_ptr>(cinfo));
}

bool EncodeRgb(const unsigned char* rgb, int width, int height, int quality, std::vector<uint8_t>* out)
{
    jpeg_compress_struct cinfo;
    ErrorManager err;
    VectorDest dest;
    dest.out = out;
    dest.pub.init_destination = InitDest;
    dest.pub.empty_output_buffer = EmptyDest;
    dest.pub.term_destination = TermDest;
    cinfo.err = jpeg_std_error(&err.pub);
    err.pub.error_exit = OnError;
    err.pub.emit_message = OnMessage;
    if (setjmp(err.jump)) {
        jpeg_destroy_compress(&cinfo);
        return false;
    }
    jpeg_create_compress(&cinfo);
    cinfo.dest = &dest.pub;
    cinfo.image_width = JDIMENSION(width);
    cinfo.image_height = JDIMENSION(height);
    cinfo.input_components = 3;
    cinfo.in_color_space = JCS_RGB;
    // The defaults depend on in_color_space, so they come after it, and jpeg_set_quality comes
    // after them because they would reset its tables.
    jpeg_set_defaults(&cinfo);
    jpeg_set_quality(&cinfo, quality, TRUE);
    jpeg_start_compress(&cinfo, TRUE);
    size_t stride = size_t(width) * 3;
    while (cinfo.next_scanline < cinfo.image_height) {
        JSAMPROW row = const_cast<unsigned char*>(rgb) + stride * cinfo.next_scanline;
        jpeg_write_scanlines(&cinfo, &row, 1);
    }
    jpeg_finish_compress(&cinfo);
    jpeg_destroy_compress(&cinfo);
    return true;
}

} // namespace

bool DecodeJpeg(const uint8_t* data, size_t size, PictImage& out)
{
    if (!data || size < 4)
        return false;
    unsigned w = 0, h = 0;
    unsigned char* rgb = DecodeRgb(data, size, &w, &h);
    if (!rgb)
        return false;
    out = {};
    out.width = int(w);
    out.height = int(h);
    out.bounds = { 0, 0, int16_t(h), int16_t(w) };
    out.argb.resize(size_t(w) * h);
    for (size_t i = 0; i < out.argb.size(); ++i)
        out.argb[i]
            = 0xFF000000u | (uint32_t(rgb[i * 3]) << 16) | (uint32_t(rgb[i * 3 + 1]) << 8) | rgb[i * 3 + 2];
    std::free(rgb);
    return true;
}

bool EncodeJpeg(const uint32_t* argb, int width, int height, int quality, std::vector<uint8_t>& out)
{
    if (width <= 0 || height <= 0 || size_t(width) * height > kMaxImagePixels)
        return false;
    std::vector<unsigned char> rgb(size_t(width) * height * 3);
    for (size_t i = 0; i < size_t(width) * height; ++i) {
        rgb[i * 3] = uint8_t(argb[i] >> 16);
        rgb[i * 3 + 1] = uint8_t(argb[i] >> 8);
        rgb[i * 3 + 2] = uint8_t(argb[i]);
    }
    out.clear();
    if (!EncodeRgb(rgb.data(), width, height, quality < 1 ? 1 : quality > 100 ? 100 : quality, &out)) {
        // A failure may come after some buffers were appended, so the partial stream is dropped.
        out.clear();
        return false;
    }
    return true;
}

} // namespace qb::pict
