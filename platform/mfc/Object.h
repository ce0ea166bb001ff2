// CObject, the root of the class library's classes, with run-time class information:
// DECLARE_DYNAMIC in the class and IMPLEMENT_DYNAMIC(class, base) in one source file give the
// class a CRuntimeClass record (name, size, base), reached through GetRuntimeClass() and tested
// with IsKindOf(RUNTIME_CLASS(X)). The records are constant data; everything here is safe from
// any thread. Objects are not copyable, as in the class library.
#pragma once

#include "platform/win32/WinTypes.h"

class CObject;
class CArchive;      // serialisation is not built; the slot keeps the virtual order
class CDumpContext;  // diagnostics dumps are not built; the slot keeps the virtual order

struct CRuntimeClass {
    LPCSTR m_lpszClassName;
    int m_nObjectSize;
    UINT m_wSchema;  // 0xFFFF: not serialisable
    CObject* (*m_pfnCreateObject)();  // null: not creatable by name
    CRuntimeClass* m_pBaseClass;  // null for CObject

    // TRUE when this class is pBaseClass or derives from it.
    BOOL IsDerivedFrom(const CRuntimeClass* pBaseClass) const;
    // A new object of the class, or null when the class is not creatable by name.
    CObject* CreateObject() const;
};

#define RUNTIME_CLASS(class_name) (&class_name::class##class_name)

#define DECLARE_DYNAMIC(class_name)                \
public:                                            \
    static CRuntimeClass class##class_name;        \
    CRuntimeClass* GetRuntimeClass() const override;

#define IMPLEMENT_DYNAMIC(class_name, base_class_name)                                             \
    CRuntimeClass class_name::class##class_name = {#class_name, static_cast<int>(sizeof(class_name)), \
                                                   0xFFFF, nullptr, RUNTIME_CLASS(base_class_name)};   \
    CRuntimeClass* class_name::GetRuntimeClass() const { return RUNTIME_CLASS(class_name); }

class CObject {
public:
    static CRuntimeClass classCObject;

    virtual CRuntimeClass* GetRuntimeClass() const;
    virtual ~CObject() = default;
    // Serialisation and diagnostics: empty defaults, kept for the order of the virtual slots.
    virtual void Serialize(CArchive& ar);
    virtual void AssertValid() const;
    virtual void Dump(CDumpContext& dc) const;

    BOOL IsSerializable() const;
    BOOL IsKindOf(const CRuntimeClass* pClass) const;

    CObject(const CObject&) = delete;
    CObject& operator=(const CObject&) = delete;

protected:
    CObject() = default;
};
