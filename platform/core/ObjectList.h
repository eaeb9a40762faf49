#pragma once

#include <memory>
#include <stdexcept>
#include <vector>

// A list that owns its items: removing an item or destroying the list frees it.
// Indexes outside the list raise std::out_of_range.
template <typename T> class TObjectList {
public:
    TObjectList() = default;
    TObjectList(const TObjectList &) = delete;
    TObjectList &operator=(const TObjectList &) = delete;
    virtual ~TObjectList() = default;

    int Count() const { return static_cast<int>(items_.size()); }
    T *Items(int index) const { return items_.at(static_cast<size_t>(index)).get(); }
    T *operator[](int index) const { return Items(index); }

    int Add(std::unique_ptr<T> item)
    {
        items_.push_back(std::move(item));
        return Count() - 1;
    }
    void Insert(int index, std::unique_ptr<T> item)
    {
        if (index < 0 || index > Count())
            throw std::out_of_range("List index out of bounds");
        items_.insert(items_.begin() + index, std::move(item));
    }
    // Frees the item at `index` and puts `item` in its place.
    void Replace(int index, std::unique_ptr<T> item)
    {
        Items(index);
        items_[static_cast<size_t>(index)] = std::move(item);
    }
    void Delete(int index)
    {
        Items(index);
        items_.erase(items_.begin() + index);
    }
    void Clear() { items_.clear(); }
    int IndexOf(const T *item) const
    {
        for (size_t i = 0; i < items_.size(); ++i)
            if (items_[i].get() == item)
                return static_cast<int>(i);
        return -1;
    }

private:
    std::vector<std::unique_ptr<T>> items_;
};
