#pragma once

#include <QAbstractTableModel>
#include <QColor>
#include <QTableView>
#include <vector>

// The flex grid's vocabulary over rows that a subclass keeps in its own
// form: the text of a cell, a text colour per row, headings, and the order
// the rows were last sorted in. Row 0 of the grid vocabulary is the heading
// row; data row r is model row r - 1.
class FlexGridModel : public QAbstractTableModel {
    Q_OBJECT
public:
    using QAbstractTableModel::QAbstractTableModel;
    int columnCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;

    virtual QString cellText(int row, int column) const = 0;
    // Invalid: the grid's own text colour.
    virtual QColor rowFore(int row) const = 0;
    virtual void setRowFore(int row, const QColor &color) = 0;

    void setHeading(int column, const QString &text);
    QString heading(int column) const { return m_headings.value(column); }
    void clearHeadings();

    // Puts the rows in a new order (order[new] = old model row), remembered
    // as sorted by column and mode; persistent indexes follow their rows.
    void reorderRows(const std::vector<int> &order, int column, int mode);
    // What the rows are sorted by until a row or that column changes; mode 0 when unsorted.
    int sortedColumn() const { return m_sortedColumn; }
    int sortedMode() const { return m_sortedMode; }

protected:
    // Between beginResetModel and endResetModel, or before a view shows the model.
    void setColumnCount(int count) { m_columns = qMax(1, count); }
    // Moves the rows as reorderRows says; the base keeps the views in step.
    virtual void permuteRows(const std::vector<int> &order) = 0;
    // The rows or the sorted column's texts changed: the order is no longer known.
    void unsorted() { m_sortedColumn = -1, m_sortedMode = 0; }

private:
    int m_columns = 1;
    QList<QString> m_headings;
    int m_sortedColumn = -1;
    int m_sortedMode = 0;
};

// The browser grid with the flex grid's vocabulary: rows and columns counted
// with the heading row, current and top row, cell text and colour, widths in
// twips.
class FlexGrid : public QTableView {
    Q_OBJECT
public:
    static constexpr int TwipsPerPixel = 15;
    // Pixels of the outline that shows the grid has the focus.
    static constexpr int FocusLine = 2;

    // The grid shows the model's rows and keeps it.
    explicit FlexGrid(FlexGridModel *model, QWidget *parent = nullptr);
    FlexGridModel *gridModel() const { return m_model; }

    int rows() const { return m_model->rowCount() + 1; }
    int cols() const { return m_model->columnCount(); }

    // Row 0 is the heading row.
    QString textMatrix(int row, int col) const;
    void setHeading(int col, const QString &text) { m_model->setHeading(col, text); }
    void setRowForeColor(int row, const QColor &color);
    QColor rowForeColor(int row) const;

    int row() const;
    void setRow(int row);
    int topRow() const;
    void setTopRow(int row);
    // Current row, made the top row, selected across every column.
    void selectWholeRow(int row);
    int selectedRowCount() const;

    int colWidth(int col) const;
    // Exactly this wide, until the grid's width changes.
    void setColWidth(int col, int twips);
    // From the widget itself: the viewport keeps its old size until the window is shown.
    int widthTwips() const { return contentsRect().width() * TwipsPerPixel; }
    // Widens the shown columns evenly to fill the grid's width, or takes back
    // what an earlier fit added when the width shrinks; never narrower than
    // set. Runs again by itself whenever the width changes.
    void fitColumns();

signals:
    void enterCell();
    void selChange();
    void keyPressed(int key, Qt::KeyboardModifiers modifiers);

protected:
    void keyPressEvent(QKeyEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void paintEvent(QPaintEvent *event) override;
    void currentChanged(const QModelIndex &current, const QModelIndex &previous) override;
    void selectionChanged(
        const QItemSelection &selected, const QItemSelection &deselected) override;

private:
    // The width the rows can use: the viewport once shown, less the vertical
    // scroll bar that the rows will need.
    int availableWidth() const;
    int firstShownColumn() const;
    void fitColumnsTo(int width);

    FlexGridModel *m_model;
    QList<int> m_fitted; // pixels a fit added to each column
    bool m_fitting = false;
};
