// Settings store: saves and restores every component of a form whose Tag is
// 12345, one "key%value" line each, in a small text file. Keys are the
// component's identifier with each character shifted by its position.
#pragma once
#include <stdexcept>
#include <string>

#include "toolkit/classes.h"

namespace tolvane {

constexpr intptr_t kAutosaveTag = 12345;

// Raised by EncodeKey for an identifier outside 0-9, A-Z, '?' and '_'.
class EncodeIdenError : public std::runtime_error {
 public:
  EncodeIdenError() : std::runtime_error("EncodeIden") {}
};

enum class TextEncoding { Utf8, Utf16LE, Utf16BE };

class TAutosaver : public tk::TObject {
 public:
  TAutosaver() = default;
  ~TAutosaver() override = default;

  // Replaces the entries by the file's lines when it exists and reads.
  bool LoadFile(const std::wstring& fileName);
  // Writes the entries in the encoding they were read in, with its byte-order
  // mark. The file is replaced whole; on failure the old one stays as it was.
  bool SaveFile(const std::wstring& fileName);
  void RestoreForm(tk::TComponent* form);
  void RestoreControl(tk::TComponent* form, const std::wstring& componentName, const std::wstring& value);
  // Throws EncodeIdenError for a tagged component with an unusable name.
  void StoreForm(tk::TComponent* form);
  void SetEntry(const std::wstring& key, const std::wstring& value);
  // The value of the last line of that key; false when there is none.
  bool FindEntry(const std::wstring& key, std::wstring& value) const;

  static std::wstring EncodeKey(const std::wstring& formName, const std::wstring& componentName);
  static bool DecodeKey(const std::wstring& key, std::wstring& formName, std::wstring& componentName);

  tk::TStrings& Entries() { return entries_; }
  TextEncoding Encoding() const { return encoding_; }

 private:
  tk::TStrings entries_;
  TextEncoding encoding_ = TextEncoding::Utf8;
};

// The library's one store: lives from load to unload.
TAutosaver& Autosaver();

std::wstring UpperAscii(std::wstring s);
// Path with the delimiter appended when not empty and not already ending in one.
std::wstring WithTrailingBackslash(const std::wstring& path);
std::wstring SpecialFolder(int csidl);
// "Config" beside the host's executable when that folder exists, else the
// per-user folder of appName when it exists; empty when neither does.
std::wstring ConfigFolder(const std::wstring& appName);
// The same for a program in programFolder (ending in a delimiter).
std::wstring ConfigFolderIn(const std::wstring& programFolder, const std::wstring& appName);

}  // namespace tolvane
