#pragma once

// Shared by the entry window's files only.

#include "connection.h"

#include <QComboBox>
#include <QRadioButton>

namespace FrmCustPrivate {

inline const QString FormName = QStringLiteral("frmCust ");
inline const QString DataLost =
    QStringLiteral("Previously entered  data will be lost. Do you want to continue ?");

// The item data of the chosen entry; reading it without a choice is an error.
inline QVariant itemId(QComboBox *combo)
{
    if (combo->currentIndex() < 0)
        throw RuntimeError(
            381, QStringLiteral("DiviDozori"), QStringLiteral("Invalid property array index"));
    return combo->currentData();
}

inline bool hasChoice(const QComboBox *combo)
{
    return combo->currentIndex() >= 0;
}

// An option button that a click only ever selects; its handler runs only when
// the click changed it, as with the suite's option buttons.
class OptionButton : public QRadioButton {
public:
    using QRadioButton::QRadioButton;
    bool changedByClick() const { return m_changed; }

protected:
    void nextCheckState() override
    {
        m_changed = !isChecked();
        if (m_changed)
            setChecked(true);
    }

private:
    bool m_changed = false;
};

} // namespace FrmCustPrivate
