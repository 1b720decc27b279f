#include "textforms.h"

#include <QDateTime>

namespace TextForms {

Money read(QStringView text)
{
    qsizetype i = 0;
    while (i < text.size() && text[i].isSpace())
        ++i;
    const qsizetype start = i;
    if (i < text.size() && (text[i] == u'-' || text[i] == u'+'))
        ++i;
    bool point = false;
    qsizetype end = i;
    bool anyDigit = false;
    for (; i < text.size(); ++i) {
        const char16_t c = text[i].unicode();
        if (c >= u'0' && c <= u'9') {
            anyDigit = true;
            end = i + 1;
        } else if (c == u'.' && !point) {
            point = true;
            end = i + 1;
        } else {
            break;
        }
    }
    if (!anyDigit)
        return Money();
    // A number too long for an amount reads as nothing rather than wrapping.
    return Money::parse(text.mid(start, end - start)).value_or(Money());
}

std::optional<Money> convert(QStringView text) { return Money::parse(text); }

QString amount(Money value)
{
    const QString s = value.roundedToCents().toPlainString();
    return s.left(s.size() - 2);
}

QString plainNumber(Money value)
{
    QString s = value.toPlainString();
    while (s.endsWith(u'0'))
        s.chop(1);
    if (s.endsWith(u'.'))
        s.chop(1);
    return s;
}

QString toolTipAmount(Money value)
{
    const QString plain = value.toPlainString();
    const bool negative = plain.startsWith(u'-');
    const qsizetype point = plain.indexOf(u'.');
    const QString whole = plain.mid(negative ? 1 : 0, point - (negative ? 1 : 0));
    QString decimals = plain.mid(point + 1);
    while (decimals.size() > 2 && decimals.endsWith(u'0'))
        decimals.chop(1);
    QString grouped;
    for (qsizetype i = 0; i < whole.size(); ++i) {
        if (i > 0 && (whole.size() - i) % 3 == 0)
            grouped += u',';
        grouped += whole[i];
    }
    return (negative ? QStringLiteral("-") : QString()) + grouped + u'.' + decimals;
}

QString date(const QDate &d) { return d.isValid() ? d.toString(u"dd/MM/yyyy") : QString(); }

QDate fromDateText(const QString &text) { return QDate::fromString(text.trimmed(), u"dd/MM/yyyy"); }

QString headerDate(const QDate &d) { return d.toString(u"yyyy/MM/dd"); }

QDate toDate(const QVariant &value)
{
    if (value.isNull())
        return {};
    switch (value.typeId()) {
    case QMetaType::QDate:
        return value.toDate();
    case QMetaType::QDateTime:
        return value.toDateTime().date();
    default: {
        const QString s = value.toString().trimmed();
        QDate d = QDate::fromString(s.left(10), Qt::ISODate);
        if (!d.isValid())
            d = QDate::fromString(s.left(10), u"yyyy/MM/dd");
        return d;
    }
    }
}

Money toMoney(const QVariant &value)
{
    if (value.isNull())
        return Money();
    switch (value.typeId()) {
    case QMetaType::Double:
    case QMetaType::Float:
        return Money::fromDouble(value.toDouble());
    case QMetaType::Int:
    case QMetaType::LongLong:
    case QMetaType::UInt:
    case QMetaType::ULongLong:
        return Money::fromUnits(value.toLongLong() * Money::Scale);
    default:
        if (value.canConvert<Money>() && value.userType() == qMetaTypeId<Money>())
            return value.value<Money>();
        return Money::parse(value.toString()).value_or(Money());
    }
}

QString fieldText(const QVariant &value)
{
    if (value.isNull())
        return {};
    switch (value.typeId()) {
    case QMetaType::QDate:
        return date(value.toDate());
    case QMetaType::QDateTime:
        return date(value.toDateTime().date());
    default:
        return value.toString().trimmed();
    }
}

} // namespace TextForms
