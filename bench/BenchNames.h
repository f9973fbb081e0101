/*
 * Fixed tables of surnames and first names for generated benchmark rows, with their element counts
 * as int constants. Callers index the tables with modulo arithmetic, so any non-negative integer
 * picks a valid entry.
 */
#pragma once

#include <iterator>

// Surnames and first names the benchmark directories are made of, Nordic letters among them.
inline constexpr const char* BenchSurnames[] = {"Smith",      "Virtanen",  "Korhonen", "Nieminen", "Berg",
                                                "Laine",      "Heikkinen", "Koskinen", "Ahonen",   "Lindqvist",
                                                "Turunen",    "Salonen",   "Jones",    "Rantanen", "Karjalainen",
                                                "Hämäläinen", "Lehtonen",  "Miller",   "Ström",    "Öberg"};
inline constexpr const char* BenchFirstNames[] = {"John", "Anna", "Matti", "Liisa", "Pekka", "Åsa", "Emil",
                                                  "Sari", "Juha", "Tiina", "Olli",  "Maria", "Kari"};
// The cast to int lets callers write r % BenchSurnameCount without mixing signed and unsigned.
// Here that count is 20, and the first-name count is 13, so 260 distinct name pairs exist.
inline constexpr int BenchSurnameCount = int(std::size(BenchSurnames));
inline constexpr int BenchFirstNameCount = int(std::size(BenchFirstNames));
