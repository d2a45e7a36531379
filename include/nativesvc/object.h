// The root class of the text containers and the class library: CObject with run-time class
// records (name, schema number, base class, optional factory), a virtual destructor and a
// serialisation that does nothing.
#pragma once
#include <nativesvc/api.h>

class CObject;
class CArchive; // serialisation is never used; the type only names the hook's argument

/// The run-time class record of a class derived from CObject.
struct NSVC_API CRuntimeClass {
    const char* m_lpszClassName;       ///< the class name, for example "SPtrArray"
    int m_nObjectSize;                 ///< sizeof the class
    unsigned int m_wSchema;            ///< schema number; 0xFFFF: not serialisable
    CObject* (*m_pfnCreateObject)();   ///< factory, or null when not dynamically creatable
    const CRuntimeClass* m_pBaseClass; ///< the base class's record, null for CObject

    /// \returns true when this class is \p base or derives from it.
    bool IsDerivedFrom(const CRuntimeClass* base) const;
    /// Creates an object through the factory. \returns it, or null when there is no factory.
    CObject* CreateObject() const;
};

/// The root class: run-time class query, virtual destructor, serialisation hook.
class NSVC_API CObject {
  public:
    virtual const CRuntimeClass* GetRuntimeClass() const;
    virtual ~CObject();
    /// Serialisation does nothing in this library.
    virtual void Serialize(CArchive& archive);

    /// \returns true when the object's class is \p cls or derives from it.
    bool IsKindOf(const CRuntimeClass* cls) const;

    static const CRuntimeClass classCObject;

  protected:
    CObject() = default;
    CObject(const CObject&) = default;
    CObject& operator=(const CObject&) = default;
};

#define RUNTIME_CLASS(name) (&name::class##name)

/// In a class body: declares its run-time class record and query.
#define DECLARE_DYNAMIC(name)               \
  public:                                   \
    static const CRuntimeClass class##name; \
    const CRuntimeClass* GetRuntimeClass() const override;

/// As DECLARE_DYNAMIC, plus a factory that creates a default-constructed object.
#define DECLARE_DYNCREATE(name) \
    DECLARE_DYNAMIC(name)       \
    static CObject* CreateObject();

#define NSVC_IMPLEMENT_RUNTIMECLASS(name, base, schema, factory)                   \
    const CRuntimeClass name::class##name = {#name, sizeof(name), schema, factory, \
                                             RUNTIME_CLASS(base)};                 \
    const CRuntimeClass* name::GetRuntimeClass() const {                           \
        return RUNTIME_CLASS(name);                                                \
    }

/// In one source file: defines the record and query declared by DECLARE_DYNAMIC.
#define IMPLEMENT_DYNAMIC(name, base) NSVC_IMPLEMENT_RUNTIMECLASS(name, base, 0xFFFF, nullptr)

/// In one source file: defines the record, query and factory declared by DECLARE_DYNCREATE.
#define IMPLEMENT_DYNCREATE(name, base)                                   \
    CObject* name::CreateObject() {                                       \
        return new name; /* NOLINT(bugprone-macro-parentheses): a type */ \
    }                                                                     \
    NSVC_IMPLEMENT_RUNTIMECLASS(name, base, 0xFFFF, name::CreateObject)
