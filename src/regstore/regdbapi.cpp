// CQMTRegDB, the exported store object: each call handed to its RegStore, which holds the
// object's state, so that the exported layout is one pointer whatever the store keeps.
#include <nativesvc/regdb.h>

#include "regstore/regstore.h"

// Reads no registry option yet: this RegStore starts lazily, and the first call that goes through
// Started() runs StartUp once.
CQMTRegDB::CQMTRegDB() : m_impl(new RegStore()) {}

// These values stand in for the registry options, so StartUp never runs for such an object; a
// scrambleKey of 0 or below becomes the default key.
CQMTRegDB::CQMTRegDB(const char* filePath, int useFlag, int verbosity, int scrambleKey)
    : m_impl(new RegStore(filePath, useFlag, verbosity, scrambleKey)) {}

CQMTRegDB::~CQMTRegDB() {
    delete m_impl;
}

LONG CQMTRegDB::OpenKey(HKEY root, LPCSTR subKey, DWORD options, REGSAM access, PHKEY result) {
    return m_impl->OpenKey(root, subKey, options, access, result);
}

LONG CQMTRegDB::CreateKey(HKEY root, LPCSTR subKey, DWORD reserved, LPSTR keyClass, DWORD options,
                          REGSAM access, LPSECURITY_ATTRIBUTES security, PHKEY result,
                          LPDWORD disposition) {
    return m_impl->CreateKey(root, subKey, reserved, keyClass, options, access, security, result,
                             disposition);
}

LONG CQMTRegDB::QueryValue(HKEY key, LPCSTR name, LPDWORD reserved, LPDWORD type, LPBYTE data,
                           LPDWORD length) {
    return m_impl->QueryValue(key, name, reserved, type, data, length);
}

LONG CQMTRegDB::SetValue(HKEY key, LPCSTR name, DWORD reserved, DWORD type, const BYTE* data,
                         DWORD length) {
    return m_impl->SetValue(key, name, reserved, type, data, length);
}

LONG CQMTRegDB::DeleteKey(HKEY root, LPCSTR subKey) {
    return m_impl->DeleteKey(root, subKey);
}

LONG CQMTRegDB::CloseKey(HKEY key) {
    return m_impl->CloseKey(key);
}

// The record stays the list's: the pointer dangles once ClearRecords or the destructor has deleted
// it.
CQMTRegDBVal* CQMTRegDB::FindKey(HKEY root, const char* keyPath) const {
    return m_impl->FindKey(root, keyPath);
}

// A handle's serial less the list's base serial is the record's place: base 5000 and serial 5003
// give place 3. Records with a handle of their own are searched for one by one.
CQMTRegDBVal* CQMTRegDB::FindHandle(HKEY handle) const {
    return m_impl->FindHandle(handle);
}

void CQMTRegDB::ClearRecords() {
    m_impl->ClearRecords();
}

void CQMTRegDB::Changed() {
    m_impl->Changed();
}

int CQMTRegDB::Load() {
    return m_impl->Load();
}

int CQMTRegDB::Save(int fresh) {
    return m_impl->Save(fresh);
}

const char* CQMTRegDB::Message() const {
    return m_impl->Message();
}

void CQMTRegDB::CopyMessage(CTxt& out) const {
    m_impl->CopyMessage(out);
}

// Can be const although RegStore::Lock is not, because a const object fixes only the pointer
// m_impl, not the store behind it.
void CQMTRegDB::Lock() const {
    m_impl->Lock();
}

LONG CQMTRegDB::Unlock() const {
    return m_impl->Unlock();
}

// On the library's object this may be the call that runs StartUp, which reads the registry and
// makes folders.
int CQMTRegDB::UseFlag() const {
    return m_impl->UseFlag();
}

int CQMTRegDB::Verbosity() const {
    return m_impl->Verbosity();
}

int CQMTRegDB::ScrambleKey() const {
    return m_impl->ScrambleKey();
}

const char* CQMTRegDB::FilePath() const {
    return m_impl->FilePath();
}

// Counts places, including those whose record has not yet been made from the file's bytes.
int CQMTRegDB::GetRecordCount() const {
    return m_impl->GetRecordCount();
}

CQMTRegDBVal* CQMTRegDB::GetRecord(int index) const {
    return m_impl->GetRecord(index);
}

const uint32_t* CQMTRegDB::Header() const {
    return m_impl->Header();
}

CQMTRegDB::ImageStatus CQMTRegDB::ParseImage(const unsigned char* bytes, int64_t size) {
    return m_impl->ParseImage(bytes, size);
}
