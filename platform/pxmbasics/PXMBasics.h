// PXMBasics: our stand-in for the outside spectral library of the colour simulation, on a
// Kubelka–Munk model applied per channel. A reflection R (a colour divided by the paper white,
// one value per channel) has the remission K/S = (1 − R)² / 2R, with R clamped to
// [1/65535, 1]; remissions add and scale channel by channel, as overprinted inks do, and the
// paper white has remission 0. A remission turns back into R = 1 + K/S − √((K/S)² + 2·K/S) and
// into the system's 16-bit XYZ triple (X = R · 94.81 · 327.68, Y = R · 100 · 327.68,
// Z = R · 107.3 · 256, rounded and saturated to 0 … 65535), so a colour's reflection comes
// back as its own triple.
//
// CReflection and CRemission hold n single-precision values that the caller writes and reads in
// place. Objects are used by one thread at a time; the static tables are built once by
// CreateTables before any other call and freed by DeleteTables after the last.
#pragma once

#define PXMBASICS_API __attribute__((visibility("default")))

class CRemission;

class PXMBASICS_API CReflection {
public:
    // n values, all 0 (n below 1 holds none).
    explicit CReflection(int n);
    ~CReflection();
    CReflection(const CReflection&) = delete;
    CReflection& operator=(const CReflection&) = delete;

    int GetCount() const { return m_inCount; }
    float* GetValues() { return m_pflValues; }
    float& operator[](int i) { return m_pflValues[i]; }

    // Fills the remission's values from these (as many as both hold). Values that are not a
    // number count as the paper white.
    void GetRemission(CRemission* remission) const;

private:
    int m_inCount;
    float* m_pflValues;
};

class PXMBASICS_API CRemission {
public:
    explicit CRemission(int n);
    ~CRemission();
    CRemission(const CRemission&) = delete;
    CRemission& operator=(const CRemission&) = delete;

    int GetCount() const { return m_inCount; }
    float* GetValues() { return m_pflValues; }
    float& operator[](int i) { return m_pflValues[i]; }

    // The 16-bit encoded XYZ triple of the first three values (missing ones count as 0). A
    // negative value or one that is not a number counts as 0 (paper), an infinite one as no
    // reflection at all.
    void GetXYZReflection(unsigned short* xyz) const;

    // Build and free the table behind GetXYZReflection; without it the closed form is used.
    static void CreateTables();
    static void DeleteTables();

private:
    int m_inCount;
    float* m_pflValues;
};

namespace pxmbasics {

// The closed forms the classes use, in double precision.
PXMBASICS_API double RemissionOf(double reflection);
PXMBASICS_API double ReflectionOf(double remission);
// One channel's code of the 16-bit encoding: R × scale rounded and saturated.
PXMBASICS_API unsigned short EncodeReflection(double reflection, double scale);

// The encoding's scales of X, Y and Z.
inline constexpr double kScaleX = 94.81 * 327.68;
inline constexpr double kScaleY = 100.0 * 327.68;
inline constexpr double kScaleZ = 107.3 * 256.0;

}  // namespace pxmbasics
