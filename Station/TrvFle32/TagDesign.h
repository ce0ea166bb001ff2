// The design records of the tagged design files: one design (600/0, versions 100 to 102, body
// 110, 130 and 174 bytes) with its size, resolution and links to its image, mask colour and
// the next design; and the additional design texts (600/20) with the text of KGV 12.
#pragma once

#include <memory>

#include "Station/TrvFle32/TagBaseHeader.h"

class CTagMaskColorV100;

class TRVFLE32_LOCAL CTagDesignV100 : public CTagBaseHeader {
public:
    static constexpr size_t kAtWidth = 70, kAtHeight = 78, kAtDrop = 86, kAtResY = 94, kAtResX = 102;
    explicit CTagDesignV100(CFile8000* file) : CTagBaseHeader(file, 600, 0, 100, 110) {}
    ~CTagDesignV100() override;
    double Width() const { return GetF64(kAtWidth); }
    double Height() const { return GetF64(kAtHeight); }
    double Drop() const { return GetF64(kAtDrop); }
    double ResY() const { return GetF64(kAtResY); }
    double ResX() const { return GetF64(kAtResX); }
    // Rows (pixels in x) and pixels per row: resolution x length + 0.5, truncated; -1 when
    // that is not a finite number in the int32 range.
    int64_t Rows() const;
    int64_t Pixels() const;

    // The design's image and mask colour records, when the file has them.
    std::unique_ptr<CTagBaseHeader> m_pImage;
    std::unique_ptr<CTagMaskColorV100> m_pMaskColor;

protected:
    size_t FieldLimit() const override;
    bool Decode() override;
    // The body bytes the versions define.
    static size_t LayoutBytes(int16_t version);
};

class TRVFLE32_LOCAL CTagDesignV101 : public CTagDesignV100 {
public:
    explicit CTagDesignV101(CFile8000* file) : CTagDesignV100(file) { m_nVersion = 101, m_dwBodyLength = 130; }
    int32_t MaskColorPosition() const { return GetS32(112); }
    int16_t ImageSubId() const { return GetS16(116); }
    int32_t ImagePosition() const { return GetS32(118); }
};

class TRVFLE32_LOCAL CTagDesignV102 : public CTagDesignV101 {
public:
    static constexpr int32_t kHasImage = 10;
    explicit CTagDesignV102(CFile8000* file) : CTagDesignV101(file) { m_nVersion = 102, m_dwBodyLength = 174; }
    int32_t ImageMarker() const { return GetS32(142); }
    int32_t NextDesignPosition() const { return GetS32(146); }
};

class TRVFLE32_LOCAL CTagMoreDesignV100 : public CTagBaseHeader {
public:
    static constexpr size_t kAtText = 60;
    explicit CTagMoreDesignV100(CFile8000* file) : CTagBaseHeader(file, 600, 20, 100, 124) {}
    // The bytes of the KGV 12 text field: 60 for version 100, 120 for the others.
    size_t TextBytes() const { return m_nVersion == 100 ? 60 : 120; }

protected:
    bool Decode() override;
};
