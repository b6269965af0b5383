#pragma once

// TSpravki: the reference books, small lists of standard values the administrator
// picks from instead of typing. One book is open at a time; its values are kept
// sorted and written back (in that order) when the user leaves the book or closes.

#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "console/archive/settings.h"
#include "shared/util/result.h"

namespace console::archive {

class TSpravki {
 public:
  // `books` are the lines of [Spravki] (name = file); `is_protected` says whether the
  // archive may not be changed at the moment of a save.
  TSpravki(const std::vector<IniEntry>& books, std::function<bool()> is_protected);

  struct Book {
    std::string name;
    std::string file;
  };
  const std::vector<Book>& Books() const { return books_; }
  // The open book (-1 when there is none) and its values, sorted.
  int current() const { return current_; }
  const std::vector<std::string>& Values() const { return values_; }
  bool modified() const { return modified_; }

  // Activation: loads the first book when there is one.
  shared::Status Activate();
  // Saves the open book when it was changed, then loads the chosen one. A failed save
  // keeps the open book so that nothing the user entered is dropped.
  shared::Status Choose(int book);
  // Adds the entry text; false when it is blank (the window says "Не заполнено поле
  // для добавления").
  bool Add(std::string_view entry);
  // Removes the value and returns it, so that the window can put it back into the
  // entry field; empty for an index outside the list.
  std::string Remove(int index);
  // The value to fill in; empty for an index outside the list.
  std::string GetSelectedString(int index) const;
  // Writes the open book through a safe replacement when it was changed and the
  // archive is not protected; the modified flag is cleared either way.
  shared::Status SaveSpravki();
  shared::Status Close() { return SaveSpravki(); }

 private:
  shared::Status LoadSpravki(int book);
  void Sort();

  std::vector<Book> books_;
  std::function<bool()> is_protected_;
  int current_ = -1;
  std::vector<std::string> values_;
  bool modified_ = false;
};

}  // namespace console::archive
