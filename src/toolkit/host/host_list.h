// Shared by the window host's source files only; not part of the toolkit's
// interface.
#pragma once

#include <algorithm>
#include <vector>

namespace UiHostList {

// Appends item unless it is null or listed already; false then.
template <typename T>
bool AddUnique(std::vector<T*>& list, T* item)
{
    if (!item || std::find(list.begin(), list.end(), item) != list.end()) {
        return false;
    }
    list.push_back(item);
    return true;
}

// Removes the first entry of item; false when it is not listed.
template <typename T>
bool RemoveFirst(std::vector<T*>& list, T* item)
{
    auto it = std::find(list.begin(), list.end(), item);
    if (it == list.end()) {
        return false;
    }
    list.erase(it);
    return true;
}

// Removes every entry of item.
template <typename T>
void RemoveAll(std::vector<T*>& list, T* item)
{
    list.erase(std::remove(list.begin(), list.end(), item), list.end());
}

}  // namespace UiHostList
