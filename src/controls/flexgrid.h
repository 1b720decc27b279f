#pragma once

#include <QAbstractTableModel>
#include <QColor>
#include <QTableView>
#include <vector>

// Rows of text behind the browser grid. Row 0 of the grid vocabulary is the
// heading row; data row r is model row r - 1.
class FlexGridModel : public QAbstractTableModel {
    Q_OBJECT
public:
    struct Row {
        QList<QString> cells;
        QColor fore; // invalid: the grid's own text colour
    };

    using QAbstractTableModel::QAbstractTableModel;
    int rowCount(const QModelIndex &parent = {}) const override;
    int columnCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;

    void reset(int columns, QList<Row> rows);
    void resizeRows(int count);
    void setColumns(int count);
    void appendRow(Row row);
    const Row &row(int i) const { return m_rows[i]; }
    void setCell(int row, int column, const QString &text);
    void setRowFore(int row, const QColor &color);
    void setHeading(int column, const QString &text);
    QString heading(int column) const { return m_headings.value(column); }
    void clearHeadings();

    // Puts the rows in a new order (order[new] = old model row), remembered
    // as sorted by column and mode; persistent indexes follow their rows.
    void reorderRows(const std::vector<int> &order, int column, int mode);
    // What the rows are sorted by until a row or that column changes; mode 0 when unsorted.
    int sortedColumn() const { return m_sortedColumn; }
    int sortedMode() const { return m_sortedMode; }

private:
    int m_columns = 1;
    QList<Row> m_rows;
    QList<QString> m_headings;
    int m_sortedColumn = -1;
    int m_sortedMode = 0;
    void unsorted() { m_sortedColumn = -1, m_sortedMode = 0; }
};

Q_DECLARE_TYPEINFO(FlexGridModel::Row, Q_RELOCATABLE_TYPE);

// The browser grid with the flex grid's vocabulary: rows and columns counted
// with the heading row, current and top row, cell text and colour, widths in
// twips.
class FlexGrid : public QTableView {
    Q_OBJECT
public:
    static constexpr int TwipsPerPixel = 15;
    // Pixels of the outline that shows the grid has the focus.
    static constexpr int FocusLine = 2;

    explicit FlexGrid(QWidget *parent = nullptr);
    FlexGridModel *gridModel() const { return m_model; }

    int rows() const { return m_model->rowCount() + 1; }
    void setRows(int rows) { m_model->resizeRows(qMax(0, rows - 1)); }
    int cols() const { return m_model->columnCount(); }
    void setCols(int cols);

    QString textMatrix(int row, int col) const;
    void setTextMatrix(int row, int col, const QString &text);
    // Tab-separated cell texts, as a new last row.
    void addItem(const QString &tabbedText);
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

    void clearGrid();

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
