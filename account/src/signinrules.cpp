/*
 * The length checks convert the text to UTF-8 first, so two characters of two bytes each pass as a
 * four-byte captcha; no state is kept.
 */
#include "signinrules.h"

#include <QByteArray>

namespace signinrules {

bool phoneOk(const QString &text)
{
    const QByteArray bytes = text.toUtf8();
    if (bytes.isEmpty())
        return false;
    for (const char c : bytes)
        if (c < '0' || c > '9')
            return false;
    return bytes.size() == 11;
}

bool passwordOk(const QString &text)
{
    return text.toUtf8().size() >= 6;
}

bool captchaOk(const QString &text)
{
    return text.toUtf8().size() == 4;
}

bool smsCodeOk(const QString &text)
{
    return !text.isEmpty();
}

} // namespace signinrules
