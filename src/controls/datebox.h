#pragma once

#include <QDateEdit>

// A date box that takes a date typed whole, with or without separators
// (15/11/2026, 15-11-2026, 15.11.2026, 1/2/2026, 15112026), however the box
// was selected, and the same text pasted or dropped. A typed date the
// calendar has not (31/02/2026) is refused visibly and changes nothing: no
// part of it is clamped or carried into another day. The arrow keys and the
// calendar work as in any date box.
class DateBox : public QDateEdit {
    Q_OBJECT
public:
    explicit DateBox(QWidget *parent = nullptr);

    // The text being typed while a date is typed, empty otherwise.
    QString typed() const { return m_typed; }
    // Why the last typed date was refused; empty when it was not.
    QString refusal() const { return m_refusal; }

    // A whole date in any of the typed forms, or an invalid date.
    static QDate parse(const QString &text, bool allowShortYear);

    QValidator::State validate(QString &input, int &pos) const override;
    QDateTime dateTimeFromText(const QString &text) const override;

protected:
    void keyPressEvent(QKeyEvent *event) override;
    void keyReleaseEvent(QKeyEvent *event) override;
    void focusOutEvent(QFocusEvent *event) override;
    bool focusNextPrevChild(bool next) override;

private:
    // What typing may still become: digits and at most two separators, no
    // more than a day, a month and a year.
    static bool couldBecomeDate(const QString &text);
    void type(const QString &text);
    bool typing() const { return !m_typed.isEmpty() || m_keyRefused; }
    void showTyped();
    void stopTyping();
    // Takes the typed date; leaving the box, refuses what is no date.
    void finishTyping(bool leaving);
    void refuse(const QString &why);
    void showRefused(bool refused);

    QString m_typed; // taken so far
    QString m_attempt; // every key typed, refused ones too
    bool m_keyRefused = false;
    QString m_refusal;
};
