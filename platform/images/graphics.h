// Graphics importers and exporters as components: an importer reads one image (a file, or
// bytes in a handle), reports its natural bounds, draws it into a port scaled to a bounds
// rectangle, or gives it as a picture; an exporter writes a picture, an importer's image or an
// offscreen world's pixels as PICT, PNG, JPEG or TIFF, to a file or a handle.
//
// Importers read PNG, JPEG, GIF, TIFF, BMP, TGA and pictures. A JPEG becomes a picture that
// carries the JPEG data itself, and a picture exported as PICT is written as it is: nothing is
// compressed twice. Drawing goes through the port's bits procedure, so pictures record it.
#pragma once

#include "platform/files/files.h"
#include "platform/images/imagecodec.h"
#include "platform/quickdraw/quickdraw.h"

struct ComponentInstanceRecord;
using ComponentInstance = ComponentInstanceRecord*;
using GraphicsImportComponent = ComponentInstance;
using GraphicsExportComponent = ComponentInstance;
using ComponentResult = long;
using CodecQ = UInt32;

enum : OSType {
    GraphicsImporterComponentType = FourCC("grip"),
    GraphicsExporterComponentType = FourCC("grex"),
};

enum : long {
    badComponentInstance = long(int32_t(0x80008001)),
    badComponentSelector = long(int32_t(0x80008002)),
};
enum : OSErr {
    couldNotResolveDataRef = -2000,
    cantFindHandler = -2003,
    noCodecErr = -8961,
    codecBadDataErr = -8969,
};

enum : CodecQ {
    codecMinQuality = 0x000,
    codecLowQuality = 0x100,
    codecNormalQuality = 0x200,
    codecHighQuality = 0x300,
    codecMaxQuality = 0x3FF,
    codecLosslessQuality = 0x400,
};

// Selectors for ComponentFunctionImplemented.
enum : short {
    kGraphicsImportSetDataFileSelect = 0x0003,
    kGraphicsImportGetDataFileSelect = 0x0004,
    kGraphicsImportSetDataHandleSelect = 0x0005,
    kGraphicsImportGetDataHandleSelect = 0x0006,
    kGraphicsImportSetClipSelect = 0x000A,
    kGraphicsImportGetClipSelect = 0x000B,
    kGraphicsImportGetNaturalBoundsSelect = 0x000E,
    kGraphicsImportDrawSelect = 0x000F,
    kGraphicsImportSetGWorldSelect = 0x0010,
    kGraphicsImportGetGWorldSelect = 0x0011,
    kGraphicsImportSetBoundsRectSelect = 0x0014,
    kGraphicsImportGetBoundsRectSelect = 0x0015,
    kGraphicsImportGetAsPictureSelect = 0x0023,
    kGraphicsExportDoExportSelect = 0x0001,
    kGraphicsExportSetCompressionQualitySelect = 0x0009,
    kGraphicsExportSetInputGraphicsImporterSelect = 0x004B,
    kGraphicsExportSetInputPictureSelect = 0x004D,
    kGraphicsExportSetInputGWorldSelect = 0x004F,
    kGraphicsExportGetInputImageDimensionsSelect = 0x0059,
    kGraphicsExportSetOutputFileSelect = 0x0060,
    kGraphicsExportSetOutputHandleSelect = 0x0062,
};

// Components. The subtype is a file type: "PICT", "PNGf", "JPEG", "GIFf", "TIFF", "BMPf",
// "TPIC" for importers; "PICT", "PNGf", "JPEG", "TIFF" for exporters.
OSErr OpenADefaultComponent(OSType componentType, OSType componentSubType, ComponentInstance* ci);
OSErr CloseComponent(ComponentInstance ci);
long ComponentFunctionImplemented(ComponentInstance ci, short ftnNumber);

// Importers.
OSErr GetGraphicsImporterForFile(const FSSpec* theFile, ComponentInstance* gi); // cantFindHandler
ComponentResult GraphicsImportSetDataFile(GraphicsImportComponent ci, const FSSpec* theFile);
ComponentResult GraphicsImportGetDataFile(GraphicsImportComponent ci, FSSpec* theFile);
ComponentResult GraphicsImportSetDataHandle(GraphicsImportComponent ci, Handle h); // read, not owned
ComponentResult GraphicsImportGetDataHandle(GraphicsImportComponent ci, Handle* h);
ComponentResult GraphicsImportGetNaturalBounds(GraphicsImportComponent ci, Rect* naturalBounds);
ComponentResult GraphicsImportSetGWorld(
    GraphicsImportComponent ci, CGrafPtr port, GDHandle gd); // null: the current port
ComponentResult GraphicsImportGetGWorld(GraphicsImportComponent ci, CGrafPtr* port, GDHandle* gd);
ComponentResult GraphicsImportSetBoundsRect(GraphicsImportComponent ci, const Rect* bounds);
ComponentResult GraphicsImportGetBoundsRect(GraphicsImportComponent ci, Rect* bounds);
ComponentResult GraphicsImportSetClip(GraphicsImportComponent ci, RgnHandle clipRgn); // copied; null: none
ComponentResult GraphicsImportGetClip(GraphicsImportComponent ci, RgnHandle* clipRgn);
ComponentResult GraphicsImportDraw(GraphicsImportComponent ci);
ComponentResult GraphicsImportGetAsPicture(GraphicsImportComponent ci, PicHandle* picture);

// Exporters.
ComponentResult GraphicsExportSetInputPicture(GraphicsExportComponent ci, PicHandle picture);
ComponentResult GraphicsExportSetInputGraphicsImporter(
    GraphicsExportComponent ci, GraphicsImportComponent gi);
ComponentResult GraphicsExportSetInputGWorld(GraphicsExportComponent ci, GWorldPtr gworld);
ComponentResult GraphicsExportGetInputImageDimensions(GraphicsExportComponent ci, Rect* dimensions);
ComponentResult GraphicsExportSetCompressionQuality(GraphicsExportComponent ci, CodecQ quality);
ComponentResult GraphicsExportSetOutputFile(GraphicsExportComponent ci, const FSSpec* theFile);
ComponentResult GraphicsExportSetOutputHandle(GraphicsExportComponent ci, Handle h); // resized to fit
ComponentResult GraphicsExportDoExport(GraphicsExportComponent ci, unsigned long* actualSizeWritten);

namespace qb::images {

// The decoded image of an importer (pictures are drawn at their natural size on white).
OSErr ImporterRaster(GraphicsImportComponent ci, Raster& out);

// Pictures to and from pixels, for exchanging them as image files (clipboard, drags): a
// picture is drawn at its natural size on white (data after a file header is found too); a
// picture of pixels has their alpha flattened on white.
OSErr PictureToRaster(const uint8_t* data, size_t size, Raster& out);
std::vector<uint8_t> RasterToPicture(const Raster& image);

// Draws pixels into the current port at dst through its bits procedure, scaled with a good
// filter; alpha composites over what the port holds.
OSErr DrawRaster(const Raster& image, const Rect& dst);

} // namespace qb::images
