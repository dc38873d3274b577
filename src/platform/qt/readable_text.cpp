#include "platform/qt/readable_text.h"

#include <QByteArray>

namespace quorel {

QString readableText(const std::string& bytes) {
    const QByteArray raw =
        QByteArray::fromRawData(bytes.data(), static_cast<qsizetype>(bytes.size()));
    QString text = QString::fromUtf8(raw);
    // Bytes that are not UTF-8 read as replacement characters and do not
    // come back as they were.
    if (text.toUtf8() == raw) return text;
    return QString::fromLatin1(raw);
}

}  // namespace quorel
