// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QByteArray>

#include <cstddef>
#include <cstdint>
#include <optional>

// Changes to the structure of a binary property list, for the fuzz targets whose input is one.
// libFuzzer's own mutations flip bytes, which mostly breaks the list's offset table; what a
// damaged or foreign document really looks like is a list that parses but has a key missing, a
// value of another kind, an absurd number, a reference to the wrong object or an entry too many.
// This makes one such change, also inside the keyed archives that a document holds as data.
namespace scrivlet::fuzz::PlistMutator {

// `bytes` with one change to its structure, chosen by `seed`; nullopt when `bytes` is not a
// binary property list our readers would parse.
std::optional<QByteArray> mutate(const QByteArray& bytes, unsigned seed);

// A libFuzzer custom mutator for inputs that hold a binary property list after `prefix` bytes:
// one mutation in three changes the list's structure, the others are libFuzzer's own (which is
// also what happens when the input is no list at all). Answers the new size, as
// LLVMFuzzerCustomMutator does.
size_t mutateInput(uint8_t* data, size_t size, size_t maxSize, unsigned seed, size_t prefix);

} // namespace scrivlet::fuzz::PlistMutator
