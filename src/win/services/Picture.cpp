#include "Picture.h"

#include <wincodec.h>
#include <wrl/client.h>

#include <cstring>
#include <stdexcept>

#include "DibSection.h"
#include "PngPicture.h"

namespace grinpad {

namespace {

using Microsoft::WRL::ComPtr;

// The imaging component's factory class.
constexpr CLSID kImagingFactory = {0xcacaf262, 0x9370, 0x4615, {0xa1, 0x3b, 0x9f, 0x55, 0x39, 0xda, 0x4c, 0x0a}};

// COM for the length of one decode; a thread that already has it keeps it as it is.
class ComScope {
public:
    ComScope() : result_(CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED)) {}
    ~ComScope() {
        if (SUCCEEDED(result_)) CoUninitialize();
    }
    ComScope(const ComScope&) = delete;
    ComScope& operator=(const ComScope&) = delete;

private:
    HRESULT result_;
};

void Check(HRESULT hr) {
    if (FAILED(hr)) throw std::runtime_error("Unable to read the picture");
}

}  // namespace

TPicture::~TPicture() { Clear(); }

void TPicture::Clear() {
    if (dc_ && previous_) SelectObject(dc_.get(), previous_);
    previous_ = nullptr;
    dc_.reset();
    bitmap_.reset();
    bits_ = nullptr;
    width_ = height_ = 0;
}

void TPicture::Allocate(int width, int height) {
    Clear();
    void* bits = nullptr;
    UniqueHBitmap bitmap = CreateDibSection32(width, height, &bits);
    UniqueMemoryDc dc(CreateCompatibleDC(nullptr));
    if (!bitmap || !dc) throw std::runtime_error("Failed to create bitmap");
    previous_ = SelectObject(dc.get(), bitmap.get());
    bitmap_ = std::move(bitmap);
    dc_ = std::move(dc);
    bits_ = static_cast<DWORD*>(bits);
    width_ = width;
    height_ = height;
}

void TPicture::LoadFromData(std::span<const unsigned char> data) {
    if (data.empty() || data.size() > 64u * 1024 * 1024) throw std::runtime_error("Unable to read the picture");
    // The program's own pictures are PNG files of the one form the core reads; that costs no
    // DLL and no COM object. Anything else goes to the system's codecs.
    TPngPicture png;
    if (DecodePng(data, png) == TPngResult::Decoded) {
        LoadFromPixels(reinterpret_cast<const DWORD*>(png.Pixels.data()), png.Width, png.Height);
        return;
    }
    ComScope com;
    ComPtr<IWICImagingFactory> factory;
    Check(CoCreateInstance(kImagingFactory, nullptr, CLSCTX_INPROC_SERVER, IID_PPV_ARGS(&factory)));
    ComPtr<IWICStream> stream;
    Check(factory->CreateStream(&stream));
    Check(stream->InitializeFromMemory(const_cast<BYTE*>(data.data()), static_cast<DWORD>(data.size())));
    ComPtr<IWICBitmapDecoder> decoder;
    Check(factory->CreateDecoderFromStream(stream.Get(), nullptr, WICDecodeMetadataCacheOnDemand, &decoder));
    ComPtr<IWICBitmapFrameDecode> frame;
    Check(decoder->GetFrame(0, &frame));
    ComPtr<IWICFormatConverter> converter;
    Check(factory->CreateFormatConverter(&converter));
    Check(converter->Initialize(frame.Get(), GUID_WICPixelFormat32bppPBGRA, WICBitmapDitherTypeNone, nullptr, 0.0,
                                WICBitmapPaletteTypeCustom));
    UINT width = 0, height = 0;
    Check(converter->GetSize(&width, &height));
    if (width == 0 || height == 0 || width > 16384 || height > 16384)
        throw std::runtime_error("Unable to read the picture");
    Allocate(static_cast<int>(width), static_cast<int>(height));
    const UINT stride = width * 4;
    const HRESULT copied = converter->CopyPixels(nullptr, stride, stride * height, reinterpret_cast<BYTE*>(bits_));
    if (FAILED(copied)) {
        Clear();
        Check(copied);
    }
    GdiFlush();
}

void TPicture::Assign(const TPicture& source) {
    if (&source == this) return;
    if (source.Empty()) {
        Clear();
        return;
    }
    GdiFlush();
    Allocate(source.width_, source.height_);
    std::memcpy(bits_, source.bits_, static_cast<size_t>(width_) * static_cast<size_t>(height_) * 4);
}

void TPicture::LoadFromPixels(const DWORD* pixels, int width, int height) {
    if (!pixels || width <= 0 || height <= 0 || width > 16384 || height > 16384)
        throw std::runtime_error("Unable to read the picture");
    Allocate(width, height);
    std::memcpy(bits_, pixels, static_cast<size_t>(width) * static_cast<size_t>(height) * 4);
}

const DWORD* TPicture::Pixels() const {
    if (!bits_) return nullptr;
    GdiFlush();
    return bits_;
}

DWORD TPicture::PixelAt(int x, int y) const {
    if (!bits_ || x < 0 || y < 0 || x >= width_ || y >= height_) return 0;
    GdiFlush();
    return bits_[static_cast<size_t>(y) * static_cast<size_t>(width_) + static_cast<size_t>(x)];
}

void TPicture::Draw(HDC dc, int x, int y) const {
    if (Empty()) return;
    const BLENDFUNCTION blend{AC_SRC_OVER, 0, 255, AC_SRC_ALPHA};
    GdiAlphaBlend(dc, x, y, width_, height_, dc_.get(), 0, 0, width_, height_, blend);
}

}  // namespace grinpad
