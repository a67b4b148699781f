-- Applications of the Quick Start screen, listed in AppTypeNo order; AppTypeNo is what
-- the unit stores and equals the entry's place in the list, so that the list index the
-- screen shows after a read names the same application. Rates are the Slow, Medium and
-- Fast presets of the fill-rate and empty-rate rows in m/min; they are multiples of
-- 0.125, exact in binary and in the rows' three-decimal form, because the screen finds
-- the preset by comparing the shown rate with them exactly. AppLinks: 1 acoustic wave,
-- 2 guided-wave radar, 3 both; the guided-wave radar's list leaves out entry 4 (the only
-- entry without bit 2). Pos: place in the printed list. All values chosen.
INSERT INTO AppType_tbl (ID, AppType, AppTypeNo, Pos, AppLinks, SlowFillRate, SlowEmptyRate, MedFillRate, MedEmptyRate, FastFillRate, FastEmptyRate, Displayed) VALUES (1, 'Liquid', 0, 1, 3, 0.25, 0.25, 1, 1, 4, 4, 1);
INSERT INTO AppType_tbl (ID, AppType, AppTypeNo, Pos, AppLinks, SlowFillRate, SlowEmptyRate, MedFillRate, MedEmptyRate, FastFillRate, FastEmptyRate, Displayed) VALUES (2, 'Liquid Slow', 1, 2, 3, 0.125, 0.125, 0.5, 0.5, 1, 1, 1);
INSERT INTO AppType_tbl (ID, AppType, AppTypeNo, Pos, AppLinks, SlowFillRate, SlowEmptyRate, MedFillRate, MedEmptyRate, FastFillRate, FastEmptyRate, Displayed) VALUES (3, 'Liquid Fast', 2, 3, 3, 1, 1, 4, 4, 16, 16, 1);
INSERT INTO AppType_tbl (ID, AppType, AppTypeNo, Pos, AppLinks, SlowFillRate, SlowEmptyRate, MedFillRate, MedEmptyRate, FastFillRate, FastEmptyRate, Displayed) VALUES (4, 'Solids', 3, 4, 3, 0.125, 0.25, 0.5, 1, 2, 4, 1);
INSERT INTO AppType_tbl (ID, AppType, AppTypeNo, Pos, AppLinks, SlowFillRate, SlowEmptyRate, MedFillRate, MedEmptyRate, FastFillRate, FastEmptyRate, Displayed) VALUES (5, 'Agitated', 4, 5, 1, 0.5, 0.5, 2, 2, 8, 8, 1); -- not offered on the guided-wave radar
INSERT INTO AppType_tbl (ID, AppType, AppTypeNo, Pos, AppLinks, SlowFillRate, SlowEmptyRate, MedFillRate, MedEmptyRate, FastFillRate, FastEmptyRate, Displayed) VALUES (6, 'Powder', 5, 6, 3, 0.125, 0.125, 0.125, 0.125, 1, 1, 1); -- Slow equals Medium: Slow is shown
INSERT INTO AppType_tbl (ID, AppType, AppTypeNo, Pos, AppLinks, SlowFillRate, SlowEmptyRate, MedFillRate, MedEmptyRate, FastFillRate, FastEmptyRate, Displayed) VALUES (7, 'Slurry', 6, 7, 3, 0.25, 0.5, 1, 2, 4, 8, 1);
INSERT INTO AppType_tbl (ID, AppType, AppTypeNo, Pos, AppLinks, SlowFillRate, SlowEmptyRate, MedFillRate, MedEmptyRate, FastFillRate, FastEmptyRate, Displayed) VALUES (8, 'Factory Test', 99, 8, 0, 20, 20, 20, 20, 20, 20, 0); -- service entry, never listed
