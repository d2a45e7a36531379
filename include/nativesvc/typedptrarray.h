// The class library's typed view of a pointer array: takes and gives T* where the base array
// takes and gives untyped pointers. Adds no data and no behaviour.
#pragma once

template <class BASE, class TYPE>
class CTypedPtrArray : public BASE {
  public:
    TYPE GetAt(int index) const { return static_cast<TYPE>(BASE::GetAt(index)); }
    TYPE operator[](int index) const { return GetAt(index); }
    int Add(TYPE element) { return BASE::Add(element); }
    void SetAtGrow(int index, TYPE element) { BASE::SetAtGrow(index, element); }
    int Find(TYPE element) const { return BASE::Find(element); }
};
