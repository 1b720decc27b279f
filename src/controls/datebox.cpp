#include "datebox.h"
#include <cstdio>

#include <QApplication>
#include <QKeyEvent>
#include <QLineEdit>
#include <QRegularExpression>
#include <QToolTip>

namespace {

bool isSeparator(QChar c)
{
    return c == u'/' || c == u'.' || c == u'-';
}

// Day, month and a four-digit year: nothing left to guess.
bool isWhole(const QString &text)
{
    static const QRegularExpression whole(
        QStringLiteral("^(\\d{8}|\\d{1,2}[/.-]\\d{1,2}[/.-]\\d{4})$"));
    return whole.match(text).hasMatch();
}

} // namespace

DateBox::DateBox(QWidget *parent)
    : QDateEdit(parent)
{
    setDisplayFormat(QStringLiteral("dd/MM/yyyy"));
    // The calendar, the arrows or the program set a date: typing is over.
    connect(this, &QDateEdit::dateChanged, this, [this] {
        m_typed.clear();
        m_keyRefused = false;
        showRefused(false);
    });
}

QDate DateBox::parse(const QString &text, bool allowShortYear)
{
    static const QRegularExpression compact(QStringLiteral("^(\\d{2})(\\d{2})(\\d{4}|\\d{2})$"));
    static const QRegularExpression separated(
        QStringLiteral("^(\\d{1,2})[/.-](\\d{1,2})[/.-](\\d{4}|\\d{2})$"));
    const QString t = text.trimmed();
    QRegularExpressionMatch m = compact.match(t);
    if (!m.hasMatch())
        m = separated.match(t);
    if (!m.hasMatch())
        return {};
    int year = m.captured(3).toInt();
    if (m.captured(3).size() == 2) {
        if (!allowShortYear)
            return {};
        year += 2000;
    }
    return QDate(year, m.captured(2).toInt(), m.captured(1).toInt());
}

bool DateBox::couldBecomeDate(const QString &text)
{
    QStringList groups;
    QString group;
    for (QChar c : text) {
        if (c.isDigit()) {
            group += c;
        } else if (isSeparator(c) && !group.isEmpty() && groups.size() < 2) {
            groups << group;
            group.clear();
        } else {
            return false;
        }
    }
    groups << group;
    QString day, month, year;
    if (groups.size() == 1) { // digits only: ddmmyyyy
        if (text.size() > 8)
            return false;
        day = text.left(2);
        month = text.mid(2, 2);
    } else {
        day = groups[0];
        month = groups[1];
        year = groups.value(2);
        if (day.size() > 2 || month.size() > 2 || year.size() > 4)
            return false;
    }
    // A day or month begun can still become one. A first digit may be a
    // whole day, as a separator may follow; without separators the month
    // takes two digits.
    auto fits = [](const QString &part, int most, bool twoDigits) {
        if (part.size() < 2)
            return part.isEmpty() || !twoDigits || part.toInt() <= most / 10;
        return part.toInt() >= 1 && part.toInt() <= most;
    };
    return fits(day, 31, false) && fits(month, 12, groups.size() == 1);
}

QValidator::State DateBox::validate(QString &input, int &pos) const
{

    if (!m_typed.isEmpty() && input == m_typed)
        return QValidator::Intermediate;
    const QString trimmed = input.trimmed();
    if (isWhole(trimmed)) {
        // Pasted or dropped whole: taken in any of the typed forms.
        const QDate d = parse(trimmed, false);
        if (!d.isValid() || d < minimumDate() || d > maximumDate())
            return QValidator::Invalid;
        input = d.toString(displayFormat());
        pos = int(input.size());
        return QValidator::Acceptable;
    }
    return QDateEdit::validate(input, pos);
}

QDateTime DateBox::dateTimeFromText(const QString &text) const
{
    // The box's own reading assumes one part changed at a time, and keeps
    // the old day when a pasted date changes them all.
    const QDate d = parse(text, false);
    if (d.isValid())
        return QDateTime(d, time());
    return QDateEdit::dateTimeFromText(text);
}

void DateBox::keyPressEvent(QKeyEvent *event)
{
    const QString text = event->text();
    const bool plain = !(event->modifiers() & ~(Qt::ShiftModifier | Qt::KeypadModifier));
    if (plain && text.size() == 1 && (text[0].isDigit() || isSeparator(text[0]))) {
        // Typed characters make a whole date, whatever part was selected:
        // filling one part at a time would clamp the day to the month before
        // the year is typed.
        type(text);
        event->accept();
        return;
    }
    if (typing()) {
        switch (event->key()) {
        case Qt::Key_Backspace:
            // Takes back the refused key, or the last one taken.
            if (!m_keyRefused)
                m_typed.chop(1);
            m_keyRefused = false;
            m_attempt = m_typed;
            showRefused(false);
            if (m_typed.isEmpty())
                lineEdit()->setText(textFromDateTime(dateTime()));
            else
                showTyped();
            event->accept();
            return;
        case Qt::Key_Escape:
            stopTyping();
            showRefused(false);
            event->accept();
            return;
        default: finishTyping(true); break;
        }
    }
    QDateEdit::keyPressEvent(event);
}

void DateBox::keyReleaseEvent(QKeyEvent *event)
{
    // The press was taken as typing; the box's own release handling would
    // select a part of the date in a text that is not one yet.
    if (typing()) {
        event->accept();
        return;
    }
    QDateEdit::keyReleaseEvent(event);
}

bool DateBox::focusNextPrevChild(bool next)
{
    // Tab ends typing and leaves the box, as in every other box: dates are
    // typed whole, not part by part.
    finishTyping(true);
    return QWidget::focusNextPrevChild(next);
}

void DateBox::focusOutEvent(QFocusEvent *event)
{
    finishTyping(true);
    QDateEdit::focusOutEvent(event);
}

void DateBox::type(const QString &text)
{
    if (!typing())
        m_attempt.clear();
    m_attempt += text;
    const QString next = m_typed + text;
    // After a refused key nothing more is taken until it is taken back: the
    // rest would make another date than the one meant.
    if (m_keyRefused || !couldBecomeDate(next)) {
        m_keyRefused = true;
        refuse(tr("%1 cannot become a date: type it as dd/mm/yyyy.").arg(m_attempt));
        QApplication::beep();
        return;
    }
    m_typed = next;
    showRefused(false);
    showTyped();
    if (isWhole(m_typed))
        finishTyping(false);
}

void DateBox::showTyped()
{
    // Quietly: the box's own handling of its text would put its date back.
    const QSignalBlocker quiet(lineEdit());
    lineEdit()->setText(m_typed);
    lineEdit()->setCursorPosition(int(m_typed.size()));
}

void DateBox::stopTyping()
{
    m_typed.clear();
    m_keyRefused = false;
    lineEdit()->setText(textFromDateTime(dateTime()));
}

void DateBox::finishTyping(bool leaving)
{
    if (!typing())
        return;
    // A whole date typed is taken at once; leaving also takes a short year.
    const QDate d = m_keyRefused ? QDate() : parse(m_typed, leaving);
    if (d.isValid() && d >= minimumDate() && d <= maximumDate()) {
        m_typed.clear();
        setDate(d);
        // The same date again changes nothing, but the box shows it whole.
        lineEdit()->setText(textFromDateTime(dateTime()));
        showRefused(false);
        return;
    }
    if (!leaving && m_keyRefused)
        return;
    // Leaving the box, it shows its date again, unchanged.
    if (leaving)
        stopTyping();
    refuse(tr("%1 is not a date: the date stays %2.").arg(m_attempt, textFromDateTime(dateTime())));
}

void DateBox::refuse(const QString &why)
{
    m_refusal = why;
    showRefused(true);
    if (isVisible())
        QToolTip::showText(mapToGlobal(rect().bottomLeft()), why, this);
}

void DateBox::showRefused(bool refused)
{
    if (!refused)
        m_refusal.clear();
    lineEdit()->setStyleSheet(
        refused ? QStringLiteral("color: #b00020; background: #ffe8e8") : QString());
    setToolTip(refused ? m_refusal : QString());
}
