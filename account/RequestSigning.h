#pragma once

#include <QByteArray>

#include <map>

namespace velmora::qsk {

// A request's parameters, kept in ascending byte order of their keys: the
// order of the signing text and of the body.
using RequestParams = std::map<QByteArray, QByteArray>;

// "k1=v1&k2=v2...", values exactly as given, then the signing key directly.
QByteArray signingText(const RequestParams &params, const QByteArray &signKey);

// MD5 of the signing text as 32 lower-case hex digits.
QByteArray datasign(const RequestParams &params, const QByteArray &signKey);

// The compact JSON body: every value a JSON string, then "datasign".
QByteArray jsonBody(const RequestParams &params, const QByteArray &datasign);

// Appends `value` as a JSON string (with its quotes); only the quotation
// mark, the backslash and control characters are escaped, UTF-8 stays as is.
void appendJsonString(QByteArray &out, const QByteArray &value);

} // namespace velmora::qsk
