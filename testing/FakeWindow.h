// FakeWindow: a tree of fake controls for tests of dialog logic and data exchange without Qt.
// Each node has an id, a class name, a text, a check state (with a tristate flag), list items
// and report cells; Item(id) searches the node's descendants depth first. The root is the
// dialog ("#32770"). Calls are recorded where a test needs to see them (focus, centring).
// Header-only; one thread.
#pragma once

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "platform/mfc/String.h"
#include "platform/ui/Window.h"

namespace testing_support {

// One class plays each kind of control, so check, list and report calls work on any node; only
// combo boxes get special treatment, in how text and selection interact. A node owns its children
// and holds a plain pointer to its parent, so references from Add and pointers from Item last only
// as long as the tree does.
class FakeWindow : public ui::Window {
public:
    explicit FakeWindow(int id = 0, const char* className = "#32770", FakeWindow* parent = nullptr)
        : id_(id), className_(className), parent_(parent) {}

    // Adds a child control and returns it (owned by this node).
    FakeWindow& Add(int id, const char* className, const char* text = "")
    {
        // Children live on the heap, so references returned earlier stay valid when this vector
        // grows.
        children_.push_back(std::make_unique<FakeWindow>(id, className, this));
        children_.back()->text_ = text;
        return *children_.back();
    }
    FakeWindow& Tristate(bool on = true)
    {
        tristate_ = on;
        return *this;
    }
    // The cast holds because Item returns only nodes that Add created; a missing id stays null.
    FakeWindow* Child(int id) { return static_cast<FakeWindow*>(Item(id)); }

    // The node that got the focus last anywhere in the tree (the root keeps it).
    FakeWindow* Focused() { return Root()->focused_; }
    int CenterCalls() const { return centerCalls_; }
    const std::vector<std::string>& Items() const { return items_; }

    int Id() const override { return id_; }
    ui::Window* Parent() override { return parent_; }
    ui::Window* Item(int id) override
    {
        // A child is tested before its own subtree, and that subtree before the next sibling, so
        // with duplicate ids the first in this order wins. The node itself is not a candidate.
        for (auto& child : children_) {
            if (child->id_ == id)
                return child.get();
            if (ui::Window* found = child->Item(id))
                return found;
        }
        return nullptr;
    }
    CString ClassName() const override { return className_.c_str(); }

    CString Text() const override
    {
        // A selected item hides text_; without a selection the combo box shows the text last set.
        if (IsCombo() && selection_ >= 0)
            return items_[static_cast<size_t>(selection_)].c_str();
        return text_.c_str();
    }
    void SetText(LPCTSTR text) override
    {
        text_ = text ? text : "";
        // Without this, Text would go on returning the selected item instead of the new text.
        if (IsCombo())
            selection_ = -1;
    }
    int GetCheck() const override { return check_; }
    // State 2 needs the tristate flag: SetCheck(2) stores 1 on a plain box and 2 after Tristate().
    // Any other nonzero value stores 1.
    void SetCheck(int state) override { check_ = state == 0 ? 0 : (state == 2 && tristate_ ? 2 : 1); }

    void ResetContent() override
    {
        items_.clear();
        // The old index would point into an empty list, and Text would read past its end.
        selection_ = -1;
    }
    int AddString(LPCTSTR text) override
    {
        items_.emplace_back(text ? text : "");
        return static_cast<int>(items_.size()) - 1;
    }
    int InsertString(int index, LPCTSTR text) override
    {
        // An index outside the list appends: with 3 items, both -1 and 9 insert at 3.
        if (index < 0 || index > static_cast<int>(items_.size()))
            index = static_cast<int>(items_.size());
        items_.insert(items_.begin() + index, text ? text : "");
        return index;
    }
    int FindStringExact(int start, LPCTSTR text) const override
    {
        const int count = GetCount();
        for (int step = 1; step <= count; ++step) {
            // The search starts after `start`, wraps round and tests `start` itself last: with 4
            // items and start 2 the order is 3, 0, 1, 2, and with -1 it is 0, 1, 2, 3. An empty
            // list skips the loop, so there is no division by zero.
            const int i = ((start < 0 ? -1 : start) + step) % count;
            if (CString(items_[static_cast<size_t>(i)].c_str()).CompareNoCase(text) == 0)
                return i;
        }
        return -1;
    }
    int GetCount() const override { return static_cast<int>(items_.size()); }
    int GetCurSel() const override { return selection_; }
    int SetCurSel(int index) override
    {
        // A bad index clears the selection, so the stored value is in range or -1 when Text uses
        // it.
        if (index < 0 || index >= GetCount()) {
            selection_ = -1;
            return -1;
        }
        selection_ = index;
        return index;
    }
    CString GetLBText(int index) const override
    {
        return index >= 0 && index < GetCount() ? CString(items_[static_cast<size_t>(index)].c_str()) : CString();
    }

    // Only the width is kept; the heading text is dropped.
    int InsertColumn(int column, LPCTSTR, int width) override
    {
        if (column < 0 || column > static_cast<int>(widths_.size()))
            column = static_cast<int>(widths_.size());
        widths_.insert(widths_.begin() + column, width);
        // Each existing row gets an empty cell at the same place, so later cells move along with
        // their columns. Rows are never shorter than widths_, so the position exists.
        for (auto& row : cells_)
            row.insert(row.begin() + column, std::string());
        return column;
    }
    BOOL SetColumnWidth(int column, int width) override
    {
        if (column < 0 || column >= static_cast<int>(widths_.size()))
            return FALSE;
        widths_[static_cast<size_t>(column)] = width;
        return TRUE;
    }
    int InsertItem(int item, LPCTSTR text) override
    {
        if (item < 0 || item > GetItemCount())
            item = GetItemCount();
        // A row has at least one cell even before any column is added, so the item's text has
        // somewhere to go.
        std::vector<std::string> row(std::max<size_t>(widths_.size(), 1));
        row[0] = text ? text : "";
        cells_.insert(cells_.begin() + item, std::move(row));
        return item;
    }
    int GetItemCount() const override { return static_cast<int>(cells_.size()); }
    CString GetItemText(int item, int column) const override
    {
        if (item < 0 || item >= GetItemCount() || column < 0)
            return CString();
        const auto& row = cells_[static_cast<size_t>(item)];
        return column < static_cast<int>(row.size()) ? CString(row[static_cast<size_t>(column)].c_str()) : CString();
    }
    BOOL SetItemText(int item, int column, LPCTSTR text) override
    {
        if (item < 0 || item >= GetItemCount() || column < 0)
            return FALSE;
        auto& row = cells_[static_cast<size_t>(item)];
        // Writing does not widen a row; a column it lacks is refused here, while GetItemText reads
        // it as empty.
        if (column >= static_cast<int>(row.size()))
            return FALSE;
        row[static_cast<size_t>(column)] = text ? text : "";
        return TRUE;
    }
    int ClientWidth() const override { return clientWidth_; }
    void SetClientWidth(int width) { clientWidth_ = width; }
    // A column that does not exist throws std::out_of_range.
    int ColumnWidth(int column) const { return widths_.at(static_cast<size_t>(column)); }

    void Enable(BOOL enable) override { enabled_ = enable != 0; }
    BOOL IsEnabled() const override { return enabled_; }
    void Show(BOOL show) override { visible_ = show != 0; }
    BOOL IsVisible() const override { return visible_; }
    // Reaches the whole subtree but leaves this node's own flag alone.
    void EnableAllChildren(BOOL enable) override
    {
        for (auto& child : children_) {
            child->Enable(enable);
            child->EnableAllChildren(enable);
        }
    }
    void Center() override { ++centerCalls_; }
    void BringToTop() override {}
    // Focus is stored only in the root, so setting it on one node replaces the previous holder.
    void SetFocus() override { Root()->focused_ = this; }

private:
    bool IsCombo() const { return CString(className_.c_str()).CompareNoCase("ComboBox") == 0; }
    FakeWindow* Root()
    {
        FakeWindow* node = this;
        while (node->parent_)
            node = node->parent_;
        return node;
    }

    int id_;
    std::string className_;
    FakeWindow* parent_;
    std::vector<std::unique_ptr<FakeWindow>> children_;
    std::string text_;
    int check_ = 0;
    bool tristate_ = false;
    std::vector<std::string> items_;
    int selection_ = -1;
    std::vector<int> widths_;
    // Indexed by item first, then by column.
    std::vector<std::vector<std::string>> cells_;
    int clientWidth_ = 400;
    bool enabled_ = true;
    bool visible_ = true;
    int centerCalls_ = 0;
    FakeWindow* focused_ = nullptr;
};

}  // namespace testing_support
