#pragma once

// A list with a selection, worked from the keyboard as the desktop's lists are: the list is one
// stop of Tab; Up and Down move the selection to the row before or after, Page Up and Page Down
// by the rows in view, Home and End to the first and the last row (ListKeyMoves: headers are
// passed over), and the row selected is scrolled into view; Return and Enter open the selected
// row. The keys also reach the list from a control inside it that leaves them (a section
// header's button: from there Down goes to the row below it, and the list takes the focus).
//
//   ListView {
//       id: list
//       model: listModel.rows
//       ListSelectionKeys {
//           view: list
//           selectedRole: "isSelected"; selectableRole: "kind"; selectableValue: "row"; keyRole: "meetingID"
//           onSelected: function(row, key) { listModel.selectMeeting(key) }
//           openFocusTarget: detail
//       }
//   }
//
// The view's model must be a QAbstractItemModel. Setting `view` makes the view a Tab stop and
// turns its own key navigation off, and keeps it without a current item: the selection is the
// list's own, and a current row would take the focus from the list. The list
// does the selecting itself on `selected`; the row is scrolled into view after that. Main thread.

#include <QObject>
#include <QPointer>
#include <QQmlEngine>
#include <QQuickItem>
#include <QVariant>

#include <functional>

class QAbstractItemModel;

namespace tanvo {

class ListSelectionKeys : public QObject {
    Q_OBJECT
    QML_ELEMENT

    // The list (a ListView) whose keys these are.
    Q_PROPERTY(QQuickItem* view READ view WRITE setView NOTIFY viewChanged)
    // The role whose true value marks the selected row; empty: `selectedRow` tells it.
    Q_PROPERTY(QString selectedRole READ selectedRole WRITE setSelectedRole NOTIFY rolesChanged)
    // The selected row where no role tells it; -1 for none.
    Q_PROPERTY(int selectedRow READ selectedRow WRITE setSelectedRow NOTIFY selectedRowChanged)
    // Only rows whose `selectableRole` holds `selectableValue` can be selected (the others are
    // headers); with no role every row can.
    Q_PROPERTY(QString selectableRole READ selectableRole WRITE setSelectableRole NOTIFY rolesChanged)
    Q_PROPERTY(QVariant selectableValue READ selectableValue WRITE setSelectableValue NOTIFY rolesChanged)
    // The role whose value `selected` and `opened` carry (the record's identifier); empty: none.
    Q_PROPERTY(QString keyRole READ keyRole WRITE setKeyRole NOTIFY rolesChanged)
    // What Return opens besides `opened`: the first control of it that Tab reaches takes the
    // focus (the detail the selection shows). None: only `opened`.
    Q_PROPERTY(QQuickItem* openFocusTarget READ openFocusTarget WRITE setOpenFocusTarget NOTIFY openFocusTargetChanged)

public:
    explicit ListSelectionKeys(QObject* parent = nullptr);

    QQuickItem* view() const { return m_view; }
    void setView(QQuickItem* view);
    QString selectedRole() const { return m_selectedRole; }
    void setSelectedRole(const QString& role);
    int selectedRow() const { return m_selectedRow; }
    void setSelectedRow(int row);
    QString selectableRole() const { return m_selectableRole; }
    void setSelectableRole(const QString& role);
    QVariant selectableValue() const { return m_selectableValue; }
    void setSelectableValue(const QVariant& value);
    QString keyRole() const { return m_keyRole; }
    void setKeyRole(const QString& role);
    QQuickItem* openFocusTarget() const { return m_openFocusTarget; }
    void setOpenFocusTarget(QQuickItem* target);

    // Handles a key as the list does (the view's key presses come here by themselves); whether
    // it was the list's.
    Q_INVOKABLE bool press(int key, int modifiers);
    // The selected row, or -1 for none.
    Q_INVOKABLE int selectedIndex() const { return currentRow(); }
    // Gives the first control inside `container` that Tab reaches the focus, as Tab would;
    // whether there was one.
    Q_INVOKABLE static bool focusFirstControl(QQuickItem* container);
    // The row of `view`'s (a ListView's) delegate that holds `item`, or -1.
    static int rowHolding(QQuickItem* view, QQuickItem* item);
    // Whether `event`, delivered to `watched`, is a key press of `view` that `press` (given the
    // key and its modifiers) took; the event is accepted then.
    static bool takeKeyPress(QObject* watched, const QObject* view, QEvent* event, const std::function<bool(int, int)>& press);

signals:
    void viewChanged();
    void rolesChanged();
    void selectedRowChanged();
    void openFocusTargetChanged();
    // The keys chose `row` (its `keyRole` value `key`): the list selects it.
    void selected(int row, const QVariant& key);
    // Return or Enter on the selected row.
    void opened(int row, const QVariant& key);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private slots:
    void clearCurrentRow();

private:
    QAbstractItemModel* model() const;
    int role(const QString& name) const;
    int currentRow() const;
    int rowsInView() const;

    QPointer<QQuickItem> m_view;
    QMetaObject::Connection m_currentRowWatch;
    QPointer<QQuickItem> m_openFocusTarget;
    QString m_selectedRole;
    int m_selectedRow = -1;
    QString m_selectableRole;
    QVariant m_selectableValue;
    QString m_keyRole;
};

}  // namespace tanvo
