-- Latest firmware version (x 100) per model. MNumber = 1150 + 10 x model code: the loader
-- turns it into the row index that equals the model code (0 to 30), and the Info screen
-- compares the row of the model code with the sensor version and row 20 with the
-- amplifier version of a remote switch; it advises an upgrade only on the switch family.
-- Versions chosen: the transmitters' latest releases above every threshold the program
-- tests (5.80 sonar series, 5.78 TDR and model 0, 7.26 model 4), the remote amplifier
-- above 7.39 (FF/PA), the switch sensors above 1.27.
INSERT INTO FirmVer_tbl (ID, MNumber, Model, Version, Deleted) VALUES (1, 1150, 'Acoustic Wave', 582, 0);
INSERT INTO FirmVer_tbl (ID, MNumber, Model, Version, Deleted) VALUES (2, 1160, 'Quorl Sonar', 575, 0);
INSERT INTO FirmVer_tbl (ID, MNumber, Model, Version, Deleted) VALUES (3, 1170, 'Tessalo', 562, 0);
INSERT INTO FirmVer_tbl (ID, MNumber, Model, Version, Deleted) VALUES (4, 1180, 'Laser', 420, 0);
INSERT INTO FirmVer_tbl (ID, MNumber, Model, Version, Deleted) VALUES (5, 1190, 'Vadromex', 730, 0);
INSERT INTO FirmVer_tbl (ID, MNumber, Model, Version, Deleted) VALUES (6, 1200, 'VellLink', 250, 0);
INSERT INTO FirmVer_tbl (ID, MNumber, Model, Version, Deleted) VALUES (7, 1210, 'Sequencer', 310, 0);
INSERT INTO FirmVer_tbl (ID, MNumber, Model, Version, Deleted) VALUES (8, 1220, 'Gantorel', 395, 0);
INSERT INTO FirmVer_tbl (ID, MNumber, Model, Version, Deleted) VALUES (9, 1230, 'Brevan Flow', 535, 0);
INSERT INTO FirmVer_tbl (ID, MNumber, Model, Version, Deleted) VALUES (10, 1240, 'Position Slave', 320, 0);
INSERT INTO FirmVer_tbl (ID, MNumber, Model, Version, Deleted) VALUES (11, 1260, 'KELTA VOX GWR', 620, 0);
INSERT INTO FirmVer_tbl (ID, MNumber, Model, Version, Deleted) VALUES (12, 1340, 'Dual Sensor', 575, 0);
INSERT INTO FirmVer_tbl (ID, MNumber, Model, Version, Deleted) VALUES (13, 1350, 'Remote Corvatin', 740, 0); -- amplifier of the remote switches
INSERT INTO FirmVer_tbl (ID, MNumber, Model, Version, Deleted) VALUES (14, 1360, 'Corvatin Admittance', 130, 0);
INSERT INTO FirmVer_tbl (ID, MNumber, Model, Version, Deleted) VALUES (15, 1370, 'Corvatin Vibration', 130, 0);
INSERT INTO FirmVer_tbl (ID, MNumber, Model, Version, Deleted) VALUES (16, 1380, 'Corvatin Conductivity', 131, 0);
INSERT INTO FirmVer_tbl (ID, MNumber, Model, Version, Deleted) VALUES (17, 1390, 'Microwave BlockChute', 135, 0);
INSERT INTO FirmVer_tbl (ID, MNumber, Model, Version, Deleted) VALUES (18, 1400, 'Microwave Doppler', 135, 0);
INSERT INTO FirmVer_tbl (ID, MNumber, Model, Version, Deleted) VALUES (19, 1410, 'Corvatin Acoustic Wave', 142, 0);
INSERT INTO FirmVer_tbl (ID, MNumber, Model, Version, Deleted) VALUES (20, 1410, 'Corvatin Acoustic Wave', 138, 1); -- superseded release, kept deleted
