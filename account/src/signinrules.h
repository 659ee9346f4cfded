#pragma once

#include <QString>

// The input rules of the sign-in, registration and reset pages. Lengths are
// bytes of the UTF-8 form and nothing is trimmed: the service counts the same way.
namespace signinrules {

// Not empty, ASCII digits only, exactly 11.
bool phoneOk(const QString &text);
// At least 6 bytes; no upper bound.
bool passwordOk(const QString &text);
// Exactly 4 bytes.
bool captchaOk(const QString &text);
// Not empty.
bool smsCodeOk(const QString &text);

} // namespace signinrules
