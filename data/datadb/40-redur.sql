-- The probe logger's reference point tables. Each probe has its own voltage-to-conductivity
-- table (suffix 01 to 04) beside the general one; all five ship with the same 46 points of the
-- logger's fixed conductivity curve (volume in volts, conductivity in microsiemens), to be
-- replaced by a probe's own calibration. The flow table holds the fixed flow fit at its band
-- edges (frequency in kHz, flow in l/min): the fit starts each band afresh, so its value at an
-- edge is the new band's base, and the last edge (1.8 kHz) is the top of the curve.

CREATE TABLE Redur_Vol_v_uS_tbl (ID INTEGER PRIMARY KEY, Voltage DOUBLE NOT NULL, uS DOUBLE NOT NULL);
CREATE TABLE Redur_Vol_v_uS_tbl_01 (ID INTEGER PRIMARY KEY, Voltage DOUBLE NOT NULL, uS DOUBLE NOT NULL);
CREATE TABLE Redur_Vol_v_uS_tbl_02 (ID INTEGER PRIMARY KEY, Voltage DOUBLE NOT NULL, uS DOUBLE NOT NULL);
CREATE TABLE Redur_Vol_v_uS_tbl_03 (ID INTEGER PRIMARY KEY, Voltage DOUBLE NOT NULL, uS DOUBLE NOT NULL);
CREATE TABLE Redur_Vol_v_uS_tbl_04 (ID INTEGER PRIMARY KEY, Voltage DOUBLE NOT NULL, uS DOUBLE NOT NULL);
CREATE TABLE Redur_Freq_v_Flow_tbl (ID INTEGER PRIMARY KEY, Freq DOUBLE NOT NULL, Flow DOUBLE NOT NULL);

-- Redur_Vol_v_uS_tbl: the fixed conductivity curve, point by point.
INSERT INTO Redur_Vol_v_uS_tbl (ID, Voltage, uS) VALUES (1, 0.15, 58.4); -- fixed curve point 1 of 46
INSERT INTO Redur_Vol_v_uS_tbl (ID, Voltage, uS) VALUES (2, 0.204, 82.4); -- fixed curve point 2 of 46
INSERT INTO Redur_Vol_v_uS_tbl (ID, Voltage, uS) VALUES (3, 0.237, 96.1); -- fixed curve point 3 of 46
INSERT INTO Redur_Vol_v_uS_tbl (ID, Voltage, uS) VALUES (4, 0.281, 119.7); -- fixed curve point 4 of 46
INSERT INTO Redur_Vol_v_uS_tbl (ID, Voltage, uS) VALUES (5, 0.38, 174); -- fixed curve point 5 of 46
INSERT INTO Redur_Vol_v_uS_tbl (ID, Voltage, uS) VALUES (6, 0.434, 206); -- fixed curve point 6 of 46
INSERT INTO Redur_Vol_v_uS_tbl (ID, Voltage, uS) VALUES (7, 0.46, 222); -- fixed curve point 7 of 46
INSERT INTO Redur_Vol_v_uS_tbl (ID, Voltage, uS) VALUES (8, 0.499, 256); -- fixed curve point 8 of 46
INSERT INTO Redur_Vol_v_uS_tbl (ID, Voltage, uS) VALUES (9, 0.543, 287); -- fixed curve point 9 of 46
INSERT INTO Redur_Vol_v_uS_tbl (ID, Voltage, uS) VALUES (10, 0.568, 309); -- fixed curve point 10 of 46
INSERT INTO Redur_Vol_v_uS_tbl (ID, Voltage, uS) VALUES (11, 0.575, 323); -- fixed curve point 11 of 46
INSERT INTO Redur_Vol_v_uS_tbl (ID, Voltage, uS) VALUES (12, 0.605, 345); -- fixed curve point 12 of 46
INSERT INTO Redur_Vol_v_uS_tbl (ID, Voltage, uS) VALUES (13, 0.677, 406); -- fixed curve point 13 of 46
INSERT INTO Redur_Vol_v_uS_tbl (ID, Voltage, uS) VALUES (14, 0.726, 448); -- fixed curve point 14 of 46
INSERT INTO Redur_Vol_v_uS_tbl (ID, Voltage, uS) VALUES (15, 0.768, 483); -- fixed curve point 15 of 46
INSERT INTO Redur_Vol_v_uS_tbl (ID, Voltage, uS) VALUES (16, 0.812, 528); -- fixed curve point 16 of 46
INSERT INTO Redur_Vol_v_uS_tbl (ID, Voltage, uS) VALUES (17, 0.847, 564); -- fixed curve point 17 of 46
INSERT INTO Redur_Vol_v_uS_tbl (ID, Voltage, uS) VALUES (18, 0.877, 596); -- fixed curve point 18 of 46
INSERT INTO Redur_Vol_v_uS_tbl (ID, Voltage, uS) VALUES (19, 0.896, 617); -- fixed curve point 19 of 46
INSERT INTO Redur_Vol_v_uS_tbl (ID, Voltage, uS) VALUES (20, 0.928, 653); -- fixed curve point 20 of 46
INSERT INTO Redur_Vol_v_uS_tbl (ID, Voltage, uS) VALUES (21, 0.967, 700); -- fixed curve point 21 of 46
INSERT INTO Redur_Vol_v_uS_tbl (ID, Voltage, uS) VALUES (22, 0.982, 718); -- fixed curve point 22 of 46
INSERT INTO Redur_Vol_v_uS_tbl (ID, Voltage, uS) VALUES (23, 1.004, 744); -- fixed curve point 23 of 46
INSERT INTO Redur_Vol_v_uS_tbl (ID, Voltage, uS) VALUES (24, 1.018, 763); -- fixed curve point 24 of 46
INSERT INTO Redur_Vol_v_uS_tbl (ID, Voltage, uS) VALUES (25, 1.029, 778); -- fixed curve point 25 of 46
INSERT INTO Redur_Vol_v_uS_tbl (ID, Voltage, uS) VALUES (26, 1.043, 796); -- fixed curve point 26 of 46
INSERT INTO Redur_Vol_v_uS_tbl (ID, Voltage, uS) VALUES (27, 1.055, 813); -- fixed curve point 27 of 46
INSERT INTO Redur_Vol_v_uS_tbl (ID, Voltage, uS) VALUES (28, 1.067, 829); -- fixed curve point 28 of 46
INSERT INTO Redur_Vol_v_uS_tbl (ID, Voltage, uS) VALUES (29, 1.094, 866); -- fixed curve point 29 of 46
INSERT INTO Redur_Vol_v_uS_tbl (ID, Voltage, uS) VALUES (30, 1.11, 891); -- fixed curve point 30 of 46
INSERT INTO Redur_Vol_v_uS_tbl (ID, Voltage, uS) VALUES (31, 1.128, 916); -- fixed curve point 31 of 46
INSERT INTO Redur_Vol_v_uS_tbl (ID, Voltage, uS) VALUES (32, 1.137, 934); -- fixed curve point 32 of 46
INSERT INTO Redur_Vol_v_uS_tbl (ID, Voltage, uS) VALUES (33, 1.192, 1025); -- fixed curve point 33 of 46
INSERT INTO Redur_Vol_v_uS_tbl (ID, Voltage, uS) VALUES (34, 1.213, 1064); -- fixed curve point 34 of 46
INSERT INTO Redur_Vol_v_uS_tbl (ID, Voltage, uS) VALUES (35, 1.246, 1124); -- fixed curve point 35 of 46
INSERT INTO Redur_Vol_v_uS_tbl (ID, Voltage, uS) VALUES (36, 1.28, 1194); -- fixed curve point 36 of 46
INSERT INTO Redur_Vol_v_uS_tbl (ID, Voltage, uS) VALUES (37, 1.343, 1342); -- fixed curve point 37 of 46
INSERT INTO Redur_Vol_v_uS_tbl (ID, Voltage, uS) VALUES (38, 1.367, 1403); -- fixed curve point 38 of 46
INSERT INTO Redur_Vol_v_uS_tbl (ID, Voltage, uS) VALUES (39, 1.387, 1445); -- fixed curve point 39 of 46
INSERT INTO Redur_Vol_v_uS_tbl (ID, Voltage, uS) VALUES (40, 1.424, 1535); -- fixed curve point 40 of 46
INSERT INTO Redur_Vol_v_uS_tbl (ID, Voltage, uS) VALUES (41, 1.451, 1615); -- fixed curve point 41 of 46
INSERT INTO Redur_Vol_v_uS_tbl (ID, Voltage, uS) VALUES (42, 1.483, 1733); -- fixed curve point 42 of 46
INSERT INTO Redur_Vol_v_uS_tbl (ID, Voltage, uS) VALUES (43, 1.5, 1848); -- fixed curve point 43 of 46
INSERT INTO Redur_Vol_v_uS_tbl (ID, Voltage, uS) VALUES (44, 1.51, 1928); -- fixed curve point 44 of 46
INSERT INTO Redur_Vol_v_uS_tbl (ID, Voltage, uS) VALUES (45, 1.532, 2030); -- fixed curve point 45 of 46
INSERT INTO Redur_Vol_v_uS_tbl (ID, Voltage, uS) VALUES (46, 1.564, 2140); -- fixed curve point 46 of 46

-- Redur_Vol_v_uS_tbl_01: the fixed conductivity curve, point by point.
INSERT INTO Redur_Vol_v_uS_tbl_01 (ID, Voltage, uS) VALUES (1, 0.15, 58.4); -- fixed curve point 1 of 46
INSERT INTO Redur_Vol_v_uS_tbl_01 (ID, Voltage, uS) VALUES (2, 0.204, 82.4); -- fixed curve point 2 of 46
INSERT INTO Redur_Vol_v_uS_tbl_01 (ID, Voltage, uS) VALUES (3, 0.237, 96.1); -- fixed curve point 3 of 46
INSERT INTO Redur_Vol_v_uS_tbl_01 (ID, Voltage, uS) VALUES (4, 0.281, 119.7); -- fixed curve point 4 of 46
INSERT INTO Redur_Vol_v_uS_tbl_01 (ID, Voltage, uS) VALUES (5, 0.38, 174); -- fixed curve point 5 of 46
INSERT INTO Redur_Vol_v_uS_tbl_01 (ID, Voltage, uS) VALUES (6, 0.434, 206); -- fixed curve point 6 of 46
INSERT INTO Redur_Vol_v_uS_tbl_01 (ID, Voltage, uS) VALUES (7, 0.46, 222); -- fixed curve point 7 of 46
INSERT INTO Redur_Vol_v_uS_tbl_01 (ID, Voltage, uS) VALUES (8, 0.499, 256); -- fixed curve point 8 of 46
INSERT INTO Redur_Vol_v_uS_tbl_01 (ID, Voltage, uS) VALUES (9, 0.543, 287); -- fixed curve point 9 of 46
INSERT INTO Redur_Vol_v_uS_tbl_01 (ID, Voltage, uS) VALUES (10, 0.568, 309); -- fixed curve point 10 of 46
INSERT INTO Redur_Vol_v_uS_tbl_01 (ID, Voltage, uS) VALUES (11, 0.575, 323); -- fixed curve point 11 of 46
INSERT INTO Redur_Vol_v_uS_tbl_01 (ID, Voltage, uS) VALUES (12, 0.605, 345); -- fixed curve point 12 of 46
INSERT INTO Redur_Vol_v_uS_tbl_01 (ID, Voltage, uS) VALUES (13, 0.677, 406); -- fixed curve point 13 of 46
INSERT INTO Redur_Vol_v_uS_tbl_01 (ID, Voltage, uS) VALUES (14, 0.726, 448); -- fixed curve point 14 of 46
INSERT INTO Redur_Vol_v_uS_tbl_01 (ID, Voltage, uS) VALUES (15, 0.768, 483); -- fixed curve point 15 of 46
INSERT INTO Redur_Vol_v_uS_tbl_01 (ID, Voltage, uS) VALUES (16, 0.812, 528); -- fixed curve point 16 of 46
INSERT INTO Redur_Vol_v_uS_tbl_01 (ID, Voltage, uS) VALUES (17, 0.847, 564); -- fixed curve point 17 of 46
INSERT INTO Redur_Vol_v_uS_tbl_01 (ID, Voltage, uS) VALUES (18, 0.877, 596); -- fixed curve point 18 of 46
INSERT INTO Redur_Vol_v_uS_tbl_01 (ID, Voltage, uS) VALUES (19, 0.896, 617); -- fixed curve point 19 of 46
INSERT INTO Redur_Vol_v_uS_tbl_01 (ID, Voltage, uS) VALUES (20, 0.928, 653); -- fixed curve point 20 of 46
INSERT INTO Redur_Vol_v_uS_tbl_01 (ID, Voltage, uS) VALUES (21, 0.967, 700); -- fixed curve point 21 of 46
INSERT INTO Redur_Vol_v_uS_tbl_01 (ID, Voltage, uS) VALUES (22, 0.982, 718); -- fixed curve point 22 of 46
INSERT INTO Redur_Vol_v_uS_tbl_01 (ID, Voltage, uS) VALUES (23, 1.004, 744); -- fixed curve point 23 of 46
INSERT INTO Redur_Vol_v_uS_tbl_01 (ID, Voltage, uS) VALUES (24, 1.018, 763); -- fixed curve point 24 of 46
INSERT INTO Redur_Vol_v_uS_tbl_01 (ID, Voltage, uS) VALUES (25, 1.029, 778); -- fixed curve point 25 of 46
INSERT INTO Redur_Vol_v_uS_tbl_01 (ID, Voltage, uS) VALUES (26, 1.043, 796); -- fixed curve point 26 of 46
INSERT INTO Redur_Vol_v_uS_tbl_01 (ID, Voltage, uS) VALUES (27, 1.055, 813); -- fixed curve point 27 of 46
INSERT INTO Redur_Vol_v_uS_tbl_01 (ID, Voltage, uS) VALUES (28, 1.067, 829); -- fixed curve point 28 of 46
INSERT INTO Redur_Vol_v_uS_tbl_01 (ID, Voltage, uS) VALUES (29, 1.094, 866); -- fixed curve point 29 of 46
INSERT INTO Redur_Vol_v_uS_tbl_01 (ID, Voltage, uS) VALUES (30, 1.11, 891); -- fixed curve point 30 of 46
INSERT INTO Redur_Vol_v_uS_tbl_01 (ID, Voltage, uS) VALUES (31, 1.128, 916); -- fixed curve point 31 of 46
INSERT INTO Redur_Vol_v_uS_tbl_01 (ID, Voltage, uS) VALUES (32, 1.137, 934); -- fixed curve point 32 of 46
INSERT INTO Redur_Vol_v_uS_tbl_01 (ID, Voltage, uS) VALUES (33, 1.192, 1025); -- fixed curve point 33 of 46
INSERT INTO Redur_Vol_v_uS_tbl_01 (ID, Voltage, uS) VALUES (34, 1.213, 1064); -- fixed curve point 34 of 46
INSERT INTO Redur_Vol_v_uS_tbl_01 (ID, Voltage, uS) VALUES (35, 1.246, 1124); -- fixed curve point 35 of 46
INSERT INTO Redur_Vol_v_uS_tbl_01 (ID, Voltage, uS) VALUES (36, 1.28, 1194); -- fixed curve point 36 of 46
INSERT INTO Redur_Vol_v_uS_tbl_01 (ID, Voltage, uS) VALUES (37, 1.343, 1342); -- fixed curve point 37 of 46
INSERT INTO Redur_Vol_v_uS_tbl_01 (ID, Voltage, uS) VALUES (38, 1.367, 1403); -- fixed curve point 38 of 46
INSERT INTO Redur_Vol_v_uS_tbl_01 (ID, Voltage, uS) VALUES (39, 1.387, 1445); -- fixed curve point 39 of 46
INSERT INTO Redur_Vol_v_uS_tbl_01 (ID, Voltage, uS) VALUES (40, 1.424, 1535); -- fixed curve point 40 of 46
INSERT INTO Redur_Vol_v_uS_tbl_01 (ID, Voltage, uS) VALUES (41, 1.451, 1615); -- fixed curve point 41 of 46
INSERT INTO Redur_Vol_v_uS_tbl_01 (ID, Voltage, uS) VALUES (42, 1.483, 1733); -- fixed curve point 42 of 46
INSERT INTO Redur_Vol_v_uS_tbl_01 (ID, Voltage, uS) VALUES (43, 1.5, 1848); -- fixed curve point 43 of 46
INSERT INTO Redur_Vol_v_uS_tbl_01 (ID, Voltage, uS) VALUES (44, 1.51, 1928); -- fixed curve point 44 of 46
INSERT INTO Redur_Vol_v_uS_tbl_01 (ID, Voltage, uS) VALUES (45, 1.532, 2030); -- fixed curve point 45 of 46
INSERT INTO Redur_Vol_v_uS_tbl_01 (ID, Voltage, uS) VALUES (46, 1.564, 2140); -- fixed curve point 46 of 46

-- Redur_Vol_v_uS_tbl_02: the fixed conductivity curve, point by point.
INSERT INTO Redur_Vol_v_uS_tbl_02 (ID, Voltage, uS) VALUES (1, 0.15, 58.4); -- fixed curve point 1 of 46
INSERT INTO Redur_Vol_v_uS_tbl_02 (ID, Voltage, uS) VALUES (2, 0.204, 82.4); -- fixed curve point 2 of 46
INSERT INTO Redur_Vol_v_uS_tbl_02 (ID, Voltage, uS) VALUES (3, 0.237, 96.1); -- fixed curve point 3 of 46
INSERT INTO Redur_Vol_v_uS_tbl_02 (ID, Voltage, uS) VALUES (4, 0.281, 119.7); -- fixed curve point 4 of 46
INSERT INTO Redur_Vol_v_uS_tbl_02 (ID, Voltage, uS) VALUES (5, 0.38, 174); -- fixed curve point 5 of 46
INSERT INTO Redur_Vol_v_uS_tbl_02 (ID, Voltage, uS) VALUES (6, 0.434, 206); -- fixed curve point 6 of 46
INSERT INTO Redur_Vol_v_uS_tbl_02 (ID, Voltage, uS) VALUES (7, 0.46, 222); -- fixed curve point 7 of 46
INSERT INTO Redur_Vol_v_uS_tbl_02 (ID, Voltage, uS) VALUES (8, 0.499, 256); -- fixed curve point 8 of 46
INSERT INTO Redur_Vol_v_uS_tbl_02 (ID, Voltage, uS) VALUES (9, 0.543, 287); -- fixed curve point 9 of 46
INSERT INTO Redur_Vol_v_uS_tbl_02 (ID, Voltage, uS) VALUES (10, 0.568, 309); -- fixed curve point 10 of 46
INSERT INTO Redur_Vol_v_uS_tbl_02 (ID, Voltage, uS) VALUES (11, 0.575, 323); -- fixed curve point 11 of 46
INSERT INTO Redur_Vol_v_uS_tbl_02 (ID, Voltage, uS) VALUES (12, 0.605, 345); -- fixed curve point 12 of 46
INSERT INTO Redur_Vol_v_uS_tbl_02 (ID, Voltage, uS) VALUES (13, 0.677, 406); -- fixed curve point 13 of 46
INSERT INTO Redur_Vol_v_uS_tbl_02 (ID, Voltage, uS) VALUES (14, 0.726, 448); -- fixed curve point 14 of 46
INSERT INTO Redur_Vol_v_uS_tbl_02 (ID, Voltage, uS) VALUES (15, 0.768, 483); -- fixed curve point 15 of 46
INSERT INTO Redur_Vol_v_uS_tbl_02 (ID, Voltage, uS) VALUES (16, 0.812, 528); -- fixed curve point 16 of 46
INSERT INTO Redur_Vol_v_uS_tbl_02 (ID, Voltage, uS) VALUES (17, 0.847, 564); -- fixed curve point 17 of 46
INSERT INTO Redur_Vol_v_uS_tbl_02 (ID, Voltage, uS) VALUES (18, 0.877, 596); -- fixed curve point 18 of 46
INSERT INTO Redur_Vol_v_uS_tbl_02 (ID, Voltage, uS) VALUES (19, 0.896, 617); -- fixed curve point 19 of 46
INSERT INTO Redur_Vol_v_uS_tbl_02 (ID, Voltage, uS) VALUES (20, 0.928, 653); -- fixed curve point 20 of 46
INSERT INTO Redur_Vol_v_uS_tbl_02 (ID, Voltage, uS) VALUES (21, 0.967, 700); -- fixed curve point 21 of 46
INSERT INTO Redur_Vol_v_uS_tbl_02 (ID, Voltage, uS) VALUES (22, 0.982, 718); -- fixed curve point 22 of 46
INSERT INTO Redur_Vol_v_uS_tbl_02 (ID, Voltage, uS) VALUES (23, 1.004, 744); -- fixed curve point 23 of 46
INSERT INTO Redur_Vol_v_uS_tbl_02 (ID, Voltage, uS) VALUES (24, 1.018, 763); -- fixed curve point 24 of 46
INSERT INTO Redur_Vol_v_uS_tbl_02 (ID, Voltage, uS) VALUES (25, 1.029, 778); -- fixed curve point 25 of 46
INSERT INTO Redur_Vol_v_uS_tbl_02 (ID, Voltage, uS) VALUES (26, 1.043, 796); -- fixed curve point 26 of 46
INSERT INTO Redur_Vol_v_uS_tbl_02 (ID, Voltage, uS) VALUES (27, 1.055, 813); -- fixed curve point 27 of 46
INSERT INTO Redur_Vol_v_uS_tbl_02 (ID, Voltage, uS) VALUES (28, 1.067, 829); -- fixed curve point 28 of 46
INSERT INTO Redur_Vol_v_uS_tbl_02 (ID, Voltage, uS) VALUES (29, 1.094, 866); -- fixed curve point 29 of 46
INSERT INTO Redur_Vol_v_uS_tbl_02 (ID, Voltage, uS) VALUES (30, 1.11, 891); -- fixed curve point 30 of 46
INSERT INTO Redur_Vol_v_uS_tbl_02 (ID, Voltage, uS) VALUES (31, 1.128, 916); -- fixed curve point 31 of 46
INSERT INTO Redur_Vol_v_uS_tbl_02 (ID, Voltage, uS) VALUES (32, 1.137, 934); -- fixed curve point 32 of 46
INSERT INTO Redur_Vol_v_uS_tbl_02 (ID, Voltage, uS) VALUES (33, 1.192, 1025); -- fixed curve point 33 of 46
INSERT INTO Redur_Vol_v_uS_tbl_02 (ID, Voltage, uS) VALUES (34, 1.213, 1064); -- fixed curve point 34 of 46
INSERT INTO Redur_Vol_v_uS_tbl_02 (ID, Voltage, uS) VALUES (35, 1.246, 1124); -- fixed curve point 35 of 46
INSERT INTO Redur_Vol_v_uS_tbl_02 (ID, Voltage, uS) VALUES (36, 1.28, 1194); -- fixed curve point 36 of 46
INSERT INTO Redur_Vol_v_uS_tbl_02 (ID, Voltage, uS) VALUES (37, 1.343, 1342); -- fixed curve point 37 of 46
INSERT INTO Redur_Vol_v_uS_tbl_02 (ID, Voltage, uS) VALUES (38, 1.367, 1403); -- fixed curve point 38 of 46
INSERT INTO Redur_Vol_v_uS_tbl_02 (ID, Voltage, uS) VALUES (39, 1.387, 1445); -- fixed curve point 39 of 46
INSERT INTO Redur_Vol_v_uS_tbl_02 (ID, Voltage, uS) VALUES (40, 1.424, 1535); -- fixed curve point 40 of 46
INSERT INTO Redur_Vol_v_uS_tbl_02 (ID, Voltage, uS) VALUES (41, 1.451, 1615); -- fixed curve point 41 of 46
INSERT INTO Redur_Vol_v_uS_tbl_02 (ID, Voltage, uS) VALUES (42, 1.483, 1733); -- fixed curve point 42 of 46
INSERT INTO Redur_Vol_v_uS_tbl_02 (ID, Voltage, uS) VALUES (43, 1.5, 1848); -- fixed curve point 43 of 46
INSERT INTO Redur_Vol_v_uS_tbl_02 (ID, Voltage, uS) VALUES (44, 1.51, 1928); -- fixed curve point 44 of 46
INSERT INTO Redur_Vol_v_uS_tbl_02 (ID, Voltage, uS) VALUES (45, 1.532, 2030); -- fixed curve point 45 of 46
INSERT INTO Redur_Vol_v_uS_tbl_02 (ID, Voltage, uS) VALUES (46, 1.564, 2140); -- fixed curve point 46 of 46

-- Redur_Vol_v_uS_tbl_03: the fixed conductivity curve, point by point.
INSERT INTO Redur_Vol_v_uS_tbl_03 (ID, Voltage, uS) VALUES (1, 0.15, 58.4); -- fixed curve point 1 of 46
INSERT INTO Redur_Vol_v_uS_tbl_03 (ID, Voltage, uS) VALUES (2, 0.204, 82.4); -- fixed curve point 2 of 46
INSERT INTO Redur_Vol_v_uS_tbl_03 (ID, Voltage, uS) VALUES (3, 0.237, 96.1); -- fixed curve point 3 of 46
INSERT INTO Redur_Vol_v_uS_tbl_03 (ID, Voltage, uS) VALUES (4, 0.281, 119.7); -- fixed curve point 4 of 46
INSERT INTO Redur_Vol_v_uS_tbl_03 (ID, Voltage, uS) VALUES (5, 0.38, 174); -- fixed curve point 5 of 46
INSERT INTO Redur_Vol_v_uS_tbl_03 (ID, Voltage, uS) VALUES (6, 0.434, 206); -- fixed curve point 6 of 46
INSERT INTO Redur_Vol_v_uS_tbl_03 (ID, Voltage, uS) VALUES (7, 0.46, 222); -- fixed curve point 7 of 46
INSERT INTO Redur_Vol_v_uS_tbl_03 (ID, Voltage, uS) VALUES (8, 0.499, 256); -- fixed curve point 8 of 46
INSERT INTO Redur_Vol_v_uS_tbl_03 (ID, Voltage, uS) VALUES (9, 0.543, 287); -- fixed curve point 9 of 46
INSERT INTO Redur_Vol_v_uS_tbl_03 (ID, Voltage, uS) VALUES (10, 0.568, 309); -- fixed curve point 10 of 46
INSERT INTO Redur_Vol_v_uS_tbl_03 (ID, Voltage, uS) VALUES (11, 0.575, 323); -- fixed curve point 11 of 46
INSERT INTO Redur_Vol_v_uS_tbl_03 (ID, Voltage, uS) VALUES (12, 0.605, 345); -- fixed curve point 12 of 46
INSERT INTO Redur_Vol_v_uS_tbl_03 (ID, Voltage, uS) VALUES (13, 0.677, 406); -- fixed curve point 13 of 46
INSERT INTO Redur_Vol_v_uS_tbl_03 (ID, Voltage, uS) VALUES (14, 0.726, 448); -- fixed curve point 14 of 46
INSERT INTO Redur_Vol_v_uS_tbl_03 (ID, Voltage, uS) VALUES (15, 0.768, 483); -- fixed curve point 15 of 46
INSERT INTO Redur_Vol_v_uS_tbl_03 (ID, Voltage, uS) VALUES (16, 0.812, 528); -- fixed curve point 16 of 46
INSERT INTO Redur_Vol_v_uS_tbl_03 (ID, Voltage, uS) VALUES (17, 0.847, 564); -- fixed curve point 17 of 46
INSERT INTO Redur_Vol_v_uS_tbl_03 (ID, Voltage, uS) VALUES (18, 0.877, 596); -- fixed curve point 18 of 46
INSERT INTO Redur_Vol_v_uS_tbl_03 (ID, Voltage, uS) VALUES (19, 0.896, 617); -- fixed curve point 19 of 46
INSERT INTO Redur_Vol_v_uS_tbl_03 (ID, Voltage, uS) VALUES (20, 0.928, 653); -- fixed curve point 20 of 46
INSERT INTO Redur_Vol_v_uS_tbl_03 (ID, Voltage, uS) VALUES (21, 0.967, 700); -- fixed curve point 21 of 46
INSERT INTO Redur_Vol_v_uS_tbl_03 (ID, Voltage, uS) VALUES (22, 0.982, 718); -- fixed curve point 22 of 46
INSERT INTO Redur_Vol_v_uS_tbl_03 (ID, Voltage, uS) VALUES (23, 1.004, 744); -- fixed curve point 23 of 46
INSERT INTO Redur_Vol_v_uS_tbl_03 (ID, Voltage, uS) VALUES (24, 1.018, 763); -- fixed curve point 24 of 46
INSERT INTO Redur_Vol_v_uS_tbl_03 (ID, Voltage, uS) VALUES (25, 1.029, 778); -- fixed curve point 25 of 46
INSERT INTO Redur_Vol_v_uS_tbl_03 (ID, Voltage, uS) VALUES (26, 1.043, 796); -- fixed curve point 26 of 46
INSERT INTO Redur_Vol_v_uS_tbl_03 (ID, Voltage, uS) VALUES (27, 1.055, 813); -- fixed curve point 27 of 46
INSERT INTO Redur_Vol_v_uS_tbl_03 (ID, Voltage, uS) VALUES (28, 1.067, 829); -- fixed curve point 28 of 46
INSERT INTO Redur_Vol_v_uS_tbl_03 (ID, Voltage, uS) VALUES (29, 1.094, 866); -- fixed curve point 29 of 46
INSERT INTO Redur_Vol_v_uS_tbl_03 (ID, Voltage, uS) VALUES (30, 1.11, 891); -- fixed curve point 30 of 46
INSERT INTO Redur_Vol_v_uS_tbl_03 (ID, Voltage, uS) VALUES (31, 1.128, 916); -- fixed curve point 31 of 46
INSERT INTO Redur_Vol_v_uS_tbl_03 (ID, Voltage, uS) VALUES (32, 1.137, 934); -- fixed curve point 32 of 46
INSERT INTO Redur_Vol_v_uS_tbl_03 (ID, Voltage, uS) VALUES (33, 1.192, 1025); -- fixed curve point 33 of 46
INSERT INTO Redur_Vol_v_uS_tbl_03 (ID, Voltage, uS) VALUES (34, 1.213, 1064); -- fixed curve point 34 of 46
INSERT INTO Redur_Vol_v_uS_tbl_03 (ID, Voltage, uS) VALUES (35, 1.246, 1124); -- fixed curve point 35 of 46
INSERT INTO Redur_Vol_v_uS_tbl_03 (ID, Voltage, uS) VALUES (36, 1.28, 1194); -- fixed curve point 36 of 46
INSERT INTO Redur_Vol_v_uS_tbl_03 (ID, Voltage, uS) VALUES (37, 1.343, 1342); -- fixed curve point 37 of 46
INSERT INTO Redur_Vol_v_uS_tbl_03 (ID, Voltage, uS) VALUES (38, 1.367, 1403); -- fixed curve point 38 of 46
INSERT INTO Redur_Vol_v_uS_tbl_03 (ID, Voltage, uS) VALUES (39, 1.387, 1445); -- fixed curve point 39 of 46
INSERT INTO Redur_Vol_v_uS_tbl_03 (ID, Voltage, uS) VALUES (40, 1.424, 1535); -- fixed curve point 40 of 46
INSERT INTO Redur_Vol_v_uS_tbl_03 (ID, Voltage, uS) VALUES (41, 1.451, 1615); -- fixed curve point 41 of 46
INSERT INTO Redur_Vol_v_uS_tbl_03 (ID, Voltage, uS) VALUES (42, 1.483, 1733); -- fixed curve point 42 of 46
INSERT INTO Redur_Vol_v_uS_tbl_03 (ID, Voltage, uS) VALUES (43, 1.5, 1848); -- fixed curve point 43 of 46
INSERT INTO Redur_Vol_v_uS_tbl_03 (ID, Voltage, uS) VALUES (44, 1.51, 1928); -- fixed curve point 44 of 46
INSERT INTO Redur_Vol_v_uS_tbl_03 (ID, Voltage, uS) VALUES (45, 1.532, 2030); -- fixed curve point 45 of 46
INSERT INTO Redur_Vol_v_uS_tbl_03 (ID, Voltage, uS) VALUES (46, 1.564, 2140); -- fixed curve point 46 of 46

-- Redur_Vol_v_uS_tbl_04: the fixed conductivity curve, point by point.
INSERT INTO Redur_Vol_v_uS_tbl_04 (ID, Voltage, uS) VALUES (1, 0.15, 58.4); -- fixed curve point 1 of 46
INSERT INTO Redur_Vol_v_uS_tbl_04 (ID, Voltage, uS) VALUES (2, 0.204, 82.4); -- fixed curve point 2 of 46
INSERT INTO Redur_Vol_v_uS_tbl_04 (ID, Voltage, uS) VALUES (3, 0.237, 96.1); -- fixed curve point 3 of 46
INSERT INTO Redur_Vol_v_uS_tbl_04 (ID, Voltage, uS) VALUES (4, 0.281, 119.7); -- fixed curve point 4 of 46
INSERT INTO Redur_Vol_v_uS_tbl_04 (ID, Voltage, uS) VALUES (5, 0.38, 174); -- fixed curve point 5 of 46
INSERT INTO Redur_Vol_v_uS_tbl_04 (ID, Voltage, uS) VALUES (6, 0.434, 206); -- fixed curve point 6 of 46
INSERT INTO Redur_Vol_v_uS_tbl_04 (ID, Voltage, uS) VALUES (7, 0.46, 222); -- fixed curve point 7 of 46
INSERT INTO Redur_Vol_v_uS_tbl_04 (ID, Voltage, uS) VALUES (8, 0.499, 256); -- fixed curve point 8 of 46
INSERT INTO Redur_Vol_v_uS_tbl_04 (ID, Voltage, uS) VALUES (9, 0.543, 287); -- fixed curve point 9 of 46
INSERT INTO Redur_Vol_v_uS_tbl_04 (ID, Voltage, uS) VALUES (10, 0.568, 309); -- fixed curve point 10 of 46
INSERT INTO Redur_Vol_v_uS_tbl_04 (ID, Voltage, uS) VALUES (11, 0.575, 323); -- fixed curve point 11 of 46
INSERT INTO Redur_Vol_v_uS_tbl_04 (ID, Voltage, uS) VALUES (12, 0.605, 345); -- fixed curve point 12 of 46
INSERT INTO Redur_Vol_v_uS_tbl_04 (ID, Voltage, uS) VALUES (13, 0.677, 406); -- fixed curve point 13 of 46
INSERT INTO Redur_Vol_v_uS_tbl_04 (ID, Voltage, uS) VALUES (14, 0.726, 448); -- fixed curve point 14 of 46
INSERT INTO Redur_Vol_v_uS_tbl_04 (ID, Voltage, uS) VALUES (15, 0.768, 483); -- fixed curve point 15 of 46
INSERT INTO Redur_Vol_v_uS_tbl_04 (ID, Voltage, uS) VALUES (16, 0.812, 528); -- fixed curve point 16 of 46
INSERT INTO Redur_Vol_v_uS_tbl_04 (ID, Voltage, uS) VALUES (17, 0.847, 564); -- fixed curve point 17 of 46
INSERT INTO Redur_Vol_v_uS_tbl_04 (ID, Voltage, uS) VALUES (18, 0.877, 596); -- fixed curve point 18 of 46
INSERT INTO Redur_Vol_v_uS_tbl_04 (ID, Voltage, uS) VALUES (19, 0.896, 617); -- fixed curve point 19 of 46
INSERT INTO Redur_Vol_v_uS_tbl_04 (ID, Voltage, uS) VALUES (20, 0.928, 653); -- fixed curve point 20 of 46
INSERT INTO Redur_Vol_v_uS_tbl_04 (ID, Voltage, uS) VALUES (21, 0.967, 700); -- fixed curve point 21 of 46
INSERT INTO Redur_Vol_v_uS_tbl_04 (ID, Voltage, uS) VALUES (22, 0.982, 718); -- fixed curve point 22 of 46
INSERT INTO Redur_Vol_v_uS_tbl_04 (ID, Voltage, uS) VALUES (23, 1.004, 744); -- fixed curve point 23 of 46
INSERT INTO Redur_Vol_v_uS_tbl_04 (ID, Voltage, uS) VALUES (24, 1.018, 763); -- fixed curve point 24 of 46
INSERT INTO Redur_Vol_v_uS_tbl_04 (ID, Voltage, uS) VALUES (25, 1.029, 778); -- fixed curve point 25 of 46
INSERT INTO Redur_Vol_v_uS_tbl_04 (ID, Voltage, uS) VALUES (26, 1.043, 796); -- fixed curve point 26 of 46
INSERT INTO Redur_Vol_v_uS_tbl_04 (ID, Voltage, uS) VALUES (27, 1.055, 813); -- fixed curve point 27 of 46
INSERT INTO Redur_Vol_v_uS_tbl_04 (ID, Voltage, uS) VALUES (28, 1.067, 829); -- fixed curve point 28 of 46
INSERT INTO Redur_Vol_v_uS_tbl_04 (ID, Voltage, uS) VALUES (29, 1.094, 866); -- fixed curve point 29 of 46
INSERT INTO Redur_Vol_v_uS_tbl_04 (ID, Voltage, uS) VALUES (30, 1.11, 891); -- fixed curve point 30 of 46
INSERT INTO Redur_Vol_v_uS_tbl_04 (ID, Voltage, uS) VALUES (31, 1.128, 916); -- fixed curve point 31 of 46
INSERT INTO Redur_Vol_v_uS_tbl_04 (ID, Voltage, uS) VALUES (32, 1.137, 934); -- fixed curve point 32 of 46
INSERT INTO Redur_Vol_v_uS_tbl_04 (ID, Voltage, uS) VALUES (33, 1.192, 1025); -- fixed curve point 33 of 46
INSERT INTO Redur_Vol_v_uS_tbl_04 (ID, Voltage, uS) VALUES (34, 1.213, 1064); -- fixed curve point 34 of 46
INSERT INTO Redur_Vol_v_uS_tbl_04 (ID, Voltage, uS) VALUES (35, 1.246, 1124); -- fixed curve point 35 of 46
INSERT INTO Redur_Vol_v_uS_tbl_04 (ID, Voltage, uS) VALUES (36, 1.28, 1194); -- fixed curve point 36 of 46
INSERT INTO Redur_Vol_v_uS_tbl_04 (ID, Voltage, uS) VALUES (37, 1.343, 1342); -- fixed curve point 37 of 46
INSERT INTO Redur_Vol_v_uS_tbl_04 (ID, Voltage, uS) VALUES (38, 1.367, 1403); -- fixed curve point 38 of 46
INSERT INTO Redur_Vol_v_uS_tbl_04 (ID, Voltage, uS) VALUES (39, 1.387, 1445); -- fixed curve point 39 of 46
INSERT INTO Redur_Vol_v_uS_tbl_04 (ID, Voltage, uS) VALUES (40, 1.424, 1535); -- fixed curve point 40 of 46
INSERT INTO Redur_Vol_v_uS_tbl_04 (ID, Voltage, uS) VALUES (41, 1.451, 1615); -- fixed curve point 41 of 46
INSERT INTO Redur_Vol_v_uS_tbl_04 (ID, Voltage, uS) VALUES (42, 1.483, 1733); -- fixed curve point 42 of 46
INSERT INTO Redur_Vol_v_uS_tbl_04 (ID, Voltage, uS) VALUES (43, 1.5, 1848); -- fixed curve point 43 of 46
INSERT INTO Redur_Vol_v_uS_tbl_04 (ID, Voltage, uS) VALUES (44, 1.51, 1928); -- fixed curve point 44 of 46
INSERT INTO Redur_Vol_v_uS_tbl_04 (ID, Voltage, uS) VALUES (45, 1.532, 2030); -- fixed curve point 45 of 46
INSERT INTO Redur_Vol_v_uS_tbl_04 (ID, Voltage, uS) VALUES (46, 1.564, 2140); -- fixed curve point 46 of 46

-- Redur_Freq_v_Flow_tbl: the fixed flow fit at its band edges; below 0.6 kHz the fit gives 0.
INSERT INTO Redur_Freq_v_Flow_tbl (ID, Freq, Flow) VALUES (1, 0.6, 1.858065); -- start of band 0.6 to 0.99 kHz
INSERT INTO Redur_Freq_v_Flow_tbl (ID, Freq, Flow) VALUES (2, 0.99, 10.676769); -- start of band 0.99 to 1.02 kHz
INSERT INTO Redur_Freq_v_Flow_tbl (ID, Freq, Flow) VALUES (3, 1.02, 15.013308); -- start of band 1.02 to 1.06 kHz
INSERT INTO Redur_Freq_v_Flow_tbl (ID, Freq, Flow) VALUES (4, 1.06, 19.491102); -- start of band 1.06 to 1.22 kHz
INSERT INTO Redur_Freq_v_Flow_tbl (ID, Freq, Flow) VALUES (5, 1.22, 29.691507); -- start of band 1.22 to 1.37 kHz
INSERT INTO Redur_Freq_v_Flow_tbl (ID, Freq, Flow) VALUES (6, 1.37, 31.936153); -- start of band 1.37 to 1.8 kHz
INSERT INTO Redur_Freq_v_Flow_tbl (ID, Freq, Flow) VALUES (7, 1.8, 52.910951); -- end of band 1.37 to 1.8 kHz: 31.936153 + 43 x 0.487786, the value above 1.8 kHz
