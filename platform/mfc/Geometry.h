// CPoint, CSize and CRect: the class library's value types over the Windows POINT, SIZE and RECT
// records (32-bit coordinates). Header-only; values, no shared state.
#pragma once

#include <algorithm>

#include "platform/win32/WinTypes.h"

// Declared ahead because CPoint names CSize as a return type before CSize is defined.
class CSize;

// Adds no data members or virtual functions to POINT, so a CPoint can be passed wherever a POINT
// or a pointer to one is expected.
class CPoint : public POINT {
public:
    CPoint() : POINT{0, 0} {}
    CPoint(int initX, int initY) : POINT{initX, initY} {}
    CPoint(POINT initPt) : POINT(initPt) {}
    // Explicit, so that a size does not silently turn into a point and the POINT and SIZE
    // overloads below stay distinct.
    explicit CPoint(SIZE initSize) : POINT{initSize.cx, initSize.cy} {}

    void Offset(int xOffset, int yOffset) { x += xOffset; y += yOffset; }
    void Offset(POINT point) { Offset(point.x, point.y); }
    void SetPoint(int X, int Y) { x = X; y = Y; }

    bool operator==(POINT point) const { return x == point.x && y == point.y; }
    bool operator!=(POINT point) const { return !(*this == point); }
    CPoint& operator+=(POINT point) { Offset(point); return *this; }
    // Subtraction goes through Offset with negated coordinates: (10, 7) -= (4, 2) calls Offset(-4,
    // -2) and leaves (6, 5).
    CPoint& operator-=(POINT point) { Offset(-point.x, -point.y); return *this; }
    CPoint& operator+=(SIZE size) { Offset(size.cx, size.cy); return *this; }
    CPoint& operator-=(SIZE size) { Offset(-size.cx, -size.cy); return *this; }
    CPoint operator-() const { return CPoint(-x, -y); }
    CPoint operator+(POINT point) const { return CPoint(x + point.x, y + point.y); }
    CPoint operator+(SIZE size) const { return CPoint(x + size.cx, y + size.cy); }
    CPoint operator-(SIZE size) const { return CPoint(x - size.cx, y - size.cy); }
    // The distance between two points is a size, not a point. The body has to wait until CSize is
    // a complete type.
    inline CSize operator-(POINT point) const;
};

// Like CPoint, only behaviour over the plain record; cx and cy may be negative, as the difference
// of two points can be.
class CSize : public SIZE {
public:
    CSize() : SIZE{0, 0} {}
    CSize(int initCX, int initCY) : SIZE{initCX, initCY} {}
    CSize(SIZE initSize) : SIZE(initSize) {}
    explicit CSize(POINT initPt) : SIZE{initPt.x, initPt.y} {}

    void SetSize(int CX, int CY) { cx = CX; cy = CY; }
    bool operator==(SIZE size) const { return cx == size.cx && cy == size.cy; }
    bool operator!=(SIZE size) const { return !(*this == size); }
    CSize& operator+=(SIZE size) { cx += size.cx; cy += size.cy; return *this; }
    CSize& operator-=(SIZE size) { cx -= size.cx; cy -= size.cy; return *this; }
    CSize operator+(SIZE size) const { return CSize(cx + size.cx, cy + size.cy); }
    CSize operator-(SIZE size) const { return CSize(cx - size.cx, cy - size.cy); }
    CSize operator-() const { return CSize(-cx, -cy); }
};

inline CSize CPoint::operator-(POINT point) const { return CSize(x - point.x, y - point.y); }

// A rectangle: left and top inside, right and bottom just outside.
class CRect : public RECT {
public:
    CRect() : RECT{0, 0, 0, 0} {}
    CRect(int l, int t, int r, int b) : RECT{l, t, r, b} {}
    CRect(const RECT& srcRect) : RECT(srcRect) {}
    // The size is added to the corner: point (10, 20) with size (30, 40) gives right 40 and bottom
    // 60.
    CRect(POINT point, SIZE size) : RECT{point.x, point.y, point.x + size.cx, point.y + size.cy} {}
    // The corners are taken as given; if they are swapped, the rectangle stays inverted until
    // NormalizeRect is called.
    CRect(POINT topLeft, POINT bottomRight) : RECT{topLeft.x, topLeft.y, bottomRight.x, bottomRight.y} {}

    // Negative for an inverted rectangle: left 10 and right 4 give -6.
    int Width() const { return right - left; }
    int Height() const { return bottom - top; }
    CSize Size() const { return CSize(Width(), Height()); }
    CPoint TopLeft() const { return CPoint(left, top); }
    CPoint BottomRight() const { return CPoint(right, bottom); }
    // Integer division drops the fraction towards zero: edges 0 and 5 give 2, edges -5 and 0 give
    // -2.
    CPoint CenterPoint() const { return CPoint((left + right) / 2, (top + bottom) / 2); }

    // Hands out a pointer to this very object, so a function taking LPRECT writes straight into
    // it; the pointer is good only as long as the rectangle lives.
    operator LPRECT() { return this; }
    operator LPCRECT() const { return this; }

    // Empty: no area (width or height not positive); null: all four coordinates 0.
    BOOL IsRectEmpty() const { return right <= left || bottom <= top; }
    // Stricter than empty: (5, 5, 5, 5) is empty but not null.
    BOOL IsRectNull() const { return left == 0 && top == 0 && right == 0 && bottom == 0; }
    BOOL PtInRect(POINT point) const
    {
        // With (0, 0, 10, 10) the point (0, 0) is inside and (10, 5) is outside, so adjoining
        // rectangles never both claim a point. An inverted rectangle contains no point.
        return point.x >= left && point.x < right && point.y >= top && point.y < bottom;
    }

    void SetRect(int x1, int y1, int x2, int y2) { left = x1; top = y1; right = x2; bottom = y2; }
    void SetRectEmpty() { SetRect(0, 0, 0, 0); }
    // Copies the four coordinates through the RECT base; lpSrcRect is dereferenced unchecked and
    // must not be null.
    void CopyRect(LPCRECT lpSrcRect) { *static_cast<RECT*>(this) = *lpSrcRect; }
    BOOL EqualRect(LPCRECT lpRect) const
    {
        return left == lpRect->left && top == lpRect->top && right == lpRect->right && bottom == lpRect->bottom;
    }

    // Every edge moves outwards, so the width grows by twice x: (10, 10, 20, 20) inflated by (2,
    // 3) becomes (8, 7, 22, 23).
    void InflateRect(int x, int y) { left -= x; top -= y; right += x; bottom += y; }
    void InflateRect(SIZE size) { InflateRect(size.cx, size.cy); }
    // Deflating by more than half the width or height inverts the rectangle: (0, 0, 10, 10) by 6
    // becomes (6, 6, 4, 4), which counts as empty.
    void DeflateRect(int x, int y) { InflateRect(-x, -y); }
    void DeflateRect(SIZE size) { InflateRect(-size.cx, -size.cy); }
    void OffsetRect(int x, int y) { left += x; top += y; right += x; bottom += y; }
    void OffsetRect(POINT point) { OffsetRect(point.x, point.y); }
    void OffsetRect(SIZE size) { OffsetRect(size.cx, size.cy); }
    // Swaps each axis on its own, so that width and height are not negative afterwards; PtInRect,
    // IntersectRect and UnionRect treat an inverted rectangle as empty.
    void NormalizeRect()
    {
        if (left > right)
            std::swap(left, right);
        if (top > bottom)
            std::swap(top, bottom);
    }

    // The overlap of two rectangles; FALSE (and an empty rectangle) when they do not overlap.
    BOOL IntersectRect(LPCRECT lpRect1, LPCRECT lpRect2)
    {
        // The inner edges are the larger left and top and the smaller right and bottom: (0, 0, 10,
        // 10) and (5, 5, 20, 20) give (5, 5, 10, 10). The result is built apart from this object
        // because either argument may point to it.
        CRect r(std::max(lpRect1->left, lpRect2->left), std::max(lpRect1->top, lpRect2->top),
                std::min(lpRect1->right, lpRect2->right), std::min(lpRect1->bottom, lpRect2->bottom));
        // Rectangles that merely touch end up here: right edge 10 against left edge 10 leaves
        // width 0.
        if (r.IsRectEmpty()) {
            SetRectEmpty();
            return FALSE;
        }
        *this = r;
        return TRUE;
    }
    // The smallest rectangle holding both; an empty one does not count. FALSE when the result is empty.
    BOOL UnionRect(LPCRECT lpRect1, LPCRECT lpRect2)
    {
        // Copied first, since either argument may point to the rectangle being overwritten.
        const CRect a(*lpRect1), b(*lpRect2);
        if (a.IsRectEmpty())
            *this = b;
        else if (b.IsRectEmpty())
            *this = a;
        else
            SetRect(std::min(a.left, b.left), std::min(a.top, b.top), std::max(a.right, b.right),
                    std::max(a.bottom, b.bottom));
        // Reached only if both inputs were empty; whatever coordinates were copied are reset to
        // zeros.
        if (IsRectEmpty()) {
            SetRectEmpty();
            return FALSE;
        }
        return TRUE;
    }

    // Compares coordinates, not areas, so two empty rectangles at different places are unequal.
    bool operator==(const RECT& rect) const { return EqualRect(&rect) != 0; }
    bool operator!=(const RECT& rect) const { return !EqualRect(&rect); }
    CRect& operator+=(POINT point) { OffsetRect(point); return *this; }
    CRect& operator-=(POINT point) { OffsetRect(-point.x, -point.y); return *this; }
    CRect operator+(POINT point) const { CRect r(*this); r.OffsetRect(point); return r; }
    CRect operator-(POINT point) const { CRect r(*this); r.OffsetRect(-point.x, -point.y); return r; }
};
