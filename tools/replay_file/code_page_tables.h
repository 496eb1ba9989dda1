#pragma once
// The byte-to-Unicode tables of the Windows code pages older games wrote text in. Made by
// scripts/code_page_tables.py into code_page_tables.cpp; code_page.h decodes with them.
#include "platform/types.h"

// The pairs of one lead byte: the code points of the trail bytes first_trail to last_trail
// (0 where the page maps none) from code_points[offset]. first_trail > last_trail: no pair.
struct LeadRow {
  u8 first_trail;
  u8 last_trail;
  u16 offset;
};

struct CodePageTable {
  u16 high[128];           // the bytes 0x80 to 0xFF alone; 0: a lead byte, or none the page maps
  const LeadRow* rows;     // by lead byte from 0x80; null for the single-byte pages
  const u16* code_points;  // of the rows' pairs
  u8 leads[32];            // bitmaps of the lead bytes and of the bytes that may follow them
  u8 trails[32];
};

extern const CodePageTable cp1252_table, cp1251_table, cp949_table, cp932_table, cp936_table;
