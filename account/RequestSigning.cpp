/*
 * Turns one sorted parameter map into both the text to be signed and the JSON body, so the two
 * list the parameters in the same order. datasign() hashes what signingText() builds, and
 * jsonBody() takes the finished signature as an argument and puts it last. The functions share no
 * state.
 */
#include "RequestSigning.h"

#include <QCryptographicHash>

namespace velmora::qsk {

QByteArray signingText(const RequestParams &params, const QByteArray &signKey)
{
    QByteArray text;
    for (const auto &[key, value] : params) {
        if (!text.isEmpty())
            text += '&';
        text += key;
        text += '=';
        text += value;
    }
    // No '&' before the key: a=1 and b=2 with key K give "a=1&b=2K", and an empty map gives the
    // key alone.
    text += signKey;
    return text;
}

QByteArray datasign(const RequestParams &params, const QByteArray &signKey)
{
    return QCryptographicHash::hash(signingText(params, signKey), QCryptographicHash::Md5).toHex();
}

void appendJsonString(QByteArray &out, const QByteArray &value)
{
    static const char hex[] = "0123456789abcdef";
    out += '"';
    for (char ch : value) {
        // Where char is signed, UTF-8 bytes from 0x80 up would be negative and pass the
        // control-character test below.
        const auto c = static_cast<unsigned char>(ch);
        switch (c) {
        case '"':
            out += "\\\"";
            break;
        case '\\':
            out += "\\\\";
            break;
        case '\b':
            out += "\\b";
            break;
        case '\f':
            out += "\\f";
            break;
        case '\n':
            out += "\\n";
            break;
        case '\r':
            out += "\\r";
            break;
        case '\t':
            out += "\\t";
            break;
        default:
            if (c < 0x20) {
                out += "\\u00";
                out += hex[c >> 4];
                out += hex[c & 0xf];
            } else {
                out += ch;
            }
        }
    }
    out += '"';
}

QByteArray jsonBody(const RequestParams &params, const QByteArray &datasign)
{
    QByteArray body("{");
    for (const auto &[key, value] : params) {
        appendJsonString(body, key);
        body += ':';
        appendJsonString(body, value);
        // A comma may follow every pair because "datasign" always comes after them.
        body += ',';
    }
    appendJsonString(body, "datasign");
    body += ':';
    appendJsonString(body, datasign);
    body += '}';
    return body;
}

} // namespace velmora::qsk
