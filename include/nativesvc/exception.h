// The class library's exception root: thrown by pointer, deleted by whoever catches it.
#pragma once
#include <nativesvc/object.h>
#include <nativesvc/api.h>

class CTxt;

/// Base of the library's exceptions. Caught by pointer; the catcher calls Delete().
class NSVC_API CException : public CObject {
    DECLARE_DYNAMIC(CException)
  public:
    CException() = default;
    ~CException() override;

    /// Copies the exception's message into \p out (terminated, cut to \p size - 1).
    /// \returns false when the exception has no message (this base has none); \p out is then
    /// the empty text. \p helpContext, when given, receives 0.
    virtual bool GetErrorMessage(char* out, unsigned size, unsigned* helpContext = nullptr) const;
    /// Same, into a text.
    bool GetErrorMessage(CTxt& out) const;
    /// Shows the message in a message box. \returns the box's answer.
    virtual int ReportError(unsigned type = 0, unsigned messageId = 0) const;
    /// Deletes an exception that was created on the heap and thrown by pointer.
    void Delete();
};
