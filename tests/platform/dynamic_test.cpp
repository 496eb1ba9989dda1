// Run-time lookups of system functions over the stand-in's system libraries.
#include <gtest/gtest.h>

#include "platform/dynamic.h"
#include "platform/standin/stand_in.h"

namespace {

// The two return values differ, so the sum 1 + 2 = 3 below shows that each pointer reached its own
// function.
int PLAT_CALLBACK answer_one() { return 1; }
int PLAT_CALLBACK answer_two() { return 2; }

const stand_in::LibraryFunction first_part[] = {{"AnswerOne", reinterpret_cast<void*>(answer_one)}};
const stand_in::LibraryFunction second_part[] = {{"AnswerTwo", reinterpret_cast<void*>(answer_two)}};

// The two registrations differ only in case and act as one library: loading "Test.Dll" reaches
// functions from both. Library names therefore match without regard to case, while function names
// must match exactly.
TEST(Dynamic, LibrariesByNameWithFunctionsFromSeveralParts) {
  stand_in::add_system_library("TEST.DLL", first_part, 1);
  stand_in::add_system_library("test.dll", second_part, 1);
  plat::LibraryHandle library = plat::library_load("Test.Dll");
  ASSERT_NE(library, nullptr);
  using Answer = int(PLAT_CALLBACK*)();
  auto one = reinterpret_cast<Answer>(plat::library_symbol(library, "AnswerOne"));
  auto two = reinterpret_cast<Answer>(plat::library_symbol(library, "AnswerTwo"));
  ASSERT_NE(one, nullptr);
  ASSERT_NE(two, nullptr);
  EXPECT_EQ(one() + two(), 3);
  EXPECT_EQ(plat::library_symbol(library, "answerone"), nullptr) << "function names keep their case";
  EXPECT_EQ(plat::library_load("OTHER.DLL"), nullptr);

  // Marking the library missing makes the load fail even though it is registered. After
  // stand_in::reset the same load succeeds again, as the last check expects.
  stand_in::set_library_missing("TEST.DLL", true);
  EXPECT_EQ(plat::library_load("TEST.DLL"), nullptr);
  stand_in::reset();
  EXPECT_NE(plat::library_load("TEST.DLL"), nullptr);
}

}  // namespace
