/*
 * Turns a report's record-selection formula into a where clause whose every value is bound.
 * Translator parses by recursive descent: its constructor reads the first token, and expression,
 * term, factor, comparison and operand each consume tokens through advance(), which takes the next
 * one from next(). Fields become the SQL that the FieldLookup returns. Parameters and literals
 * become "?", and their values are appended to m_values in the order they occur, so the list lines
 * up with the placeholders. Malformed, unknown or over-nested input throws a RuntimeError with
 * BadFormula and ends the whole translation.
 */
#include "selectionformula.h"

#include "connection.h"
#include "money.h"
#include "reportfiles.h"

#include <QRegularExpression>

namespace SelectionFormula {

namespace {

// One lexeme. position is its zero-based offset in the formula, which fail() shows one-based.
struct Token {
    enum Kind {
        End,
        Field,
        Parameter,
        Number,
        String,
        Boolean,
        Operator,
        And,
        Or,
        Not,
        Open,
        Close
    };
    Kind kind = End;
    QString text; // operator, field "table.column", parameter name
    // Carries the literal of a Number, String or Boolean token: a qlonglong, a Money, the unquoted
    // text, or 1 or 0.
    QVariant value;
    qsizetype position = 0;
};

// Holds references to the formula and both lookups, so they must outlive it; translate() keeps it
// within one full expression. Each Translator serves one translation.
class Translator {
public:
    Translator(const QString &formula, const FieldLookup &fields, const ParameterLookup &parameters)
        : m_text(formula)
        , m_fields(fields)
        , m_parameters(parameters)
    {
        // The first token is read here so that run() can test for an empty formula; a bad first
        // token therefore throws from the constructor.
        advance();
    }

    Condition run()
    {
        Condition c;
        // A formula of only blanks yields an empty clause and no values.
        if (m_token.kind == Token::End)
            return c;
        c.sql = expression();
        // Trailing tokens are refused: "{a.b} = 1 )" stops at the bracket.
        if (m_token.kind != Token::End)
            fail(QStringLiteral("expected \"and\", \"or\" or the end"));
        c.values = m_values;
        return c;
    }

private:
    // With no position given, the error points at the current token; offset 0 is reported as
    // character 1.
    [[noreturn]] void fail(const QString &what, qsizetype position = -1) const
    {
        const qsizetype at = position >= 0 ? position : m_token.position;
        throw RuntimeError(ReportFiles::ErrorNumber::BadFormula, ReportFiles::ErrorSource,
            QStringLiteral("Malformed selection formula at character %1: %2: %3")
                .arg(at + 1)
                .arg(what, shown()));
    }

    // The formula as a message quotes it: a long one is cut, so that the
    // message stays readable.
    QString shown() const
    {
        constexpr qsizetype Longest = 200;
        // A 250-character formula is quoted as its first 200 characters followed by "...".
        return m_text.size() <= Longest ? m_text : m_text.left(Longest) + QStringLiteral("...");
    }

    // Brackets and "not" recurse; a formula nested past any sensible depth
    // is refused before it can exhaust the stack.
    class Nesting {
    public:
        // Every factor takes one level, even a bare comparison, so k brackets or "not"s around a
        // comparison use k + 1 levels, and MaxDepth 100 allows 99. A throw here ends the
        // translation, so the raised depth is never read again.
        explicit Nesting(Translator &t)
            : m_t(t)
        {
            if (++m_t.m_depth > MaxDepth)
                m_t.fail(QStringLiteral("nested more than %1 deep in brackets or \"not\"")
                             .arg(MaxDepth));
        }
        ~Nesting() { --m_t.m_depth; }
        Nesting(const Nesting &) = delete;
        Nesting &operator=(const Nesting &) = delete;

    private:
        Translator &m_t;
    };

    // "or" binds loosest: "A and B or C" parses as (A and B) or C. SQL reads the emitted text the
    // same way, so no brackets need adding.
    QString expression()
    {
        QString sql = term();
        while (m_token.kind == Token::Or) {
            advance();
            sql += QStringLiteral(" or ") + term();
        }
        return sql;
    }

    QString term()
    {
        QString sql = factor();
        while (m_token.kind == Token::And) {
            advance();
            sql += QStringLiteral(" and ") + factor();
        }
        return sql;
    }

    // "not" covers one factor, so "not A and B" is (not A) and B, as in SQL. Brackets are copied
    // into the output, which keeps the writer's grouping.
    QString factor()
    {
        const Nesting nesting(*this);
        if (m_token.kind == Token::Not) {
            advance();
            return QStringLiteral("not ") + factor();
        }
        if (m_token.kind == Token::Open) {
            advance();
            const QString inner = expression();
            if (m_token.kind != Token::Close)
                fail(QStringLiteral("expected \")\""));
            advance();
            return u'(' + inner + u')';
        }
        return comparison();
    }

    QString comparison()
    {
        const qsizetype start = m_token.position;
        bool field = false;
        // field is shared by both sides and ends true when either side named a field, so "1 = 1"
        // is refused while "1 = {a.b}" passes, reported at the comparison's start.
        const QString left = operand(field);
        if (m_token.kind != Token::Operator)
            fail(QStringLiteral("expected a comparison such as \"=\""));
        // Only "!=" is rewritten; "<>", "<=", ">=", "=", "<" and ">" pass as read.
        QString op = m_token.text == u"!=" ? QStringLiteral("<>") : m_token.text;
        advance();
        const QString right = operand(field);
        if (!field)
            fail(QStringLiteral("a comparison must name a field"), start);
        return left + u' ' + op + u' ' + right;
    }

    QString operand(bool &field)
    {
        const Token t = m_token;
        switch (t.kind) {
        case Token::Field: {
            // next() always stores a field as "table.column" with identifiers that hold no dot, so
            // splitting at the first dot is exact.
            const int dot = t.text.indexOf(u'.');
            const std::optional<QString> sql =
                m_fields ? m_fields(t.text.left(dot), t.text.mid(dot + 1)) : std::nullopt;
            if (!sql)
                throw RuntimeError(ReportFiles::ErrorNumber::BadFormula, ReportFiles::ErrorSource,
                    QStringLiteral("Unknown field {%1} in the selection formula: %2")
                        .arg(t.text, shown()));
            field = true;
            advance();
            return *sql;
        }
        case Token::Parameter: {
            const std::optional<QVariant> value =
                m_parameters ? m_parameters(t.text) : std::nullopt;
            if (!value)
                throw RuntimeError(ReportFiles::ErrorNumber::BadFormula, ReportFiles::ErrorSource,
                    QStringLiteral("Unknown parameter {?%1} in the selection formula: %2")
                        .arg(t.text, shown()));
            m_values << *value;
            advance();
            return QStringLiteral("?");
        }
        case Token::Number:
        case Token::String:
        case Token::Boolean:
            m_values << t.value;
            advance();
            return QStringLiteral("?");
        default: fail(QStringLiteral("expected a field or a value"));
        }
    }

    void advance() { m_token = next(); }

    Token next()
    {
        // Anchored patterns over the text between braces. Blanks around the names and the dot are
        // allowed, so "{ vw . id }" becomes the field "vw.id".
        static const QRegularExpression fieldName(QStringLiteral(
            "^\\s*([A-Za-z_][A-Za-z0-9_]*)\\s*\\.\\s*([A-Za-z_][A-Za-z0-9_]*)\\s*$"));
        static const QRegularExpression parameterName(
            QStringLiteral("^\\?\\s*([A-Za-z_][A-Za-z0-9_]*)\\s*$"));
        while (m_pos < m_text.size() && m_text[m_pos].isSpace())
            ++m_pos;
        Token t;
        t.position = m_pos;
        if (m_pos >= m_text.size())
            return t;
        const QChar c = m_text[m_pos];
        if (c == u'{') {
            // The first "}" closes the field, so braces cannot nest inside one.
            const qsizetype close = m_text.indexOf(u'}', m_pos);
            if (close < 0)
                fail(QStringLiteral("a field is not closed with \"}\""), m_pos);
            const QString inner = m_text.mid(m_pos + 1, close - m_pos - 1);
            m_pos = close + 1;
            if (const auto m = parameterName.match(inner); m.hasMatch()) {
                t.kind = Token::Parameter;
                t.text = m.captured(1);
                return t;
            }
            const auto m = fieldName.match(inner);
            if (!m.hasMatch())
                fail(QStringLiteral("{%1} is not a field written {view.column}").arg(inner),
                    t.position);
            t.kind = Token::Field;
            t.text = m.captured(1) + u'.' + m.captured(2);
            return t;
        }
        // Either quote opens text, and doubling it inside stands for one, so 'O''Brien' reads
        // O'Brien. The text is bound, never spliced into the SQL.
        if (c == u'\'' || c == u'"') {
            QString value;
            qsizetype i = m_pos + 1;
            for (;; ++i) {
                if (i >= m_text.size())
                    fail(QStringLiteral("a text value is not closed"), m_pos);
                if (m_text[i] == c) {
                    if (i + 1 < m_text.size() && m_text[i + 1] == c) {
                        value += c;
                        ++i;
                        continue;
                    }
                    break;
                }
                value += m_text[i];
            }
            m_pos = i + 1;
            t.kind = Token::String;
            t.value = value;
            return t;
        }
        // A minus starts a number only when a digit or a point follows at once: "-5" is a number,
        // while "- 5" fails at the minus.
        const bool signedNumber = c == u'-' && m_pos + 1 < m_text.size() &&
            (m_text[m_pos + 1].isDigit() || m_text[m_pos + 1] == u'.');
        if (c.isDigit() || c == u'.' || signedNumber) {
            qsizetype i = m_pos + 1;
            // Digits and points are taken together, so "1.2.3" is one lexeme, left to the number
            // checks below.
            while (i < m_text.size() && (m_text[i].isDigit() || m_text[i] == u'.'))
                ++i;
            // "12abc" is refused rather than split into a number and a word.
            if (i < m_text.size() && (m_text[i].isLetter() || m_text[i] == u'_'))
                fail(QStringLiteral("a number runs into a word"), m_pos);
            const QString number = m_text.mid(m_pos, i - m_pos);
            m_pos = i;
            t.kind = Token::Number;
            bool whole = false;
            // Whole numbers such as "-7" bind as qlonglong. Anything else, such as "3.50", goes to
            // Money::parse and is refused when that yields nothing.
            const qlonglong n = number.toLongLong(&whole);
            if (whole) {
                t.value = n;
            } else if (const std::optional<Money> m = Money::parse(number)) {
                t.value = QVariant::fromValue(*m);
            } else {
                fail(QStringLiteral("%1 is not a number").arg(number), t.position);
            }
            return t;
        }
        // Two-character operators are tried first, so "<=" is not read as "<" followed by "=".
        for (const char *op : {"<>", "!=", "<=", ">=", "=", "<", ">"}) {
            const QLatin1String o(op);
            if (QStringView(m_text).mid(m_pos).startsWith(o)) {
                m_pos += o.size();
                t.kind = Token::Operator;
                t.text = o;
                return t;
            }
        }
        if (c == u'(' || c == u')') {
            ++m_pos;
            t.kind = c == u'(' ? Token::Open : Token::Close;
            return t;
        }
        if (c.isLetter()) {
            qsizetype i = m_pos;
            while (i < m_text.size() && (m_text[i].isLetterOrNumber() || m_text[i] == u'_'))
                ++i;
            // Words are matched regardless of case, so "AND" and "And" both join. Any other bare
            // word, an SQL keyword included, is refused.
            const QString word = m_text.mid(m_pos, i - m_pos).toLower();
            m_pos = i;
            if (word == u"and")
                t.kind = Token::And;
            else if (word == u"or")
                t.kind = Token::Or;
            else if (word == u"not")
                t.kind = Token::Not;
            else if (word == u"true" || word == u"false") {
                t.kind = Token::Boolean;
                t.value = word == u"true" ? 1 : 0;
            } else {
                fail(QStringLiteral("\"%1\" is neither a field nor a value").arg(word), t.position);
            }
            return t;
        }
        // Any other character, such as ";" or "+", ends the translation.
        fail(QStringLiteral("unexpected \"%1\"").arg(c), m_pos);
    }

    const QString &m_text;
    const FieldLookup &m_fields;
    const ParameterLookup &m_parameters;
    qsizetype m_pos = 0;
    int m_depth = 0;
    Token m_token;
    QVariantList m_values;
};

} // namespace

Condition translate(
    const QString &formula, const FieldLookup &fields, const ParameterLookup &parameters)
{
    return Translator(formula, fields, parameters).run();
}

} // namespace SelectionFormula
