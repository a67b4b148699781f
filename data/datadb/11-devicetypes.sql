-- The model list of the device records: the record editor stores the chosen entry's
-- position (0 first) in TagInfo_tbl.ModelNo, so the order of these rows is part of the
-- data. Readers must take the rows in ID order. Fixed positions:
--   1  the tank view shows the frames of such devices in "0.00KHz": the acoustic-wave
--      switch, whose sensor is known by its frequency in kHz;
--   3  the table loader gives the distance rows of a site whose first device has this
--      position no unit suffix: the open-channel flow transmitter, whose screen puts the
--      length unit into its own labels;
--   4  the default entry of this edition: the guided-wave radar.
-- ModelNo is the model code; ConvNo is the model number that saved settings store for
-- the type (2000 + kind for remote switch units).
INSERT INTO DeviceType_tbl (ID, MemMapId, TypeName, ModelNo, ConvNo) VALUES (1, 11, 'Acoustic Wave', 0, 0);
INSERT INTO DeviceType_tbl (ID, MemMapId, TypeName, ModelNo, ConvNo) VALUES (2, 31, 'Corvatin Acoustic Wave', 26, 2026); -- position 1
INSERT INTO DeviceType_tbl (ID, MemMapId, TypeName, ModelNo, ConvNo) VALUES (3, 12, 'Quorl Sonar', 1, 1);
INSERT INTO DeviceType_tbl (ID, MemMapId, TypeName, ModelNo, ConvNo) VALUES (4, 19, 'Brevan Flow', 8, 8); -- position 3
INSERT INTO DeviceType_tbl (ID, MemMapId, TypeName, ModelNo, ConvNo) VALUES (5, 22, 'KELTA VOX GWR', 11, 11); -- position 4, this edition's default
INSERT INTO DeviceType_tbl (ID, MemMapId, TypeName, ModelNo, ConvNo) VALUES (6, 13, 'Tessalo', 2, 2);
INSERT INTO DeviceType_tbl (ID, MemMapId, TypeName, ModelNo, ConvNo) VALUES (7, 14, 'Laser', 3, 3);
INSERT INTO DeviceType_tbl (ID, MemMapId, TypeName, ModelNo, ConvNo) VALUES (8, 15, 'Vadromex', 4, 4);
INSERT INTO DeviceType_tbl (ID, MemMapId, TypeName, ModelNo, ConvNo) VALUES (9, 30, 'Dual Sensor', 19, 19);
INSERT INTO DeviceType_tbl (ID, MemMapId, TypeName, ModelNo, ConvNo) VALUES (10, 31, 'Remote Corvatin', 20, 2000);
INSERT INTO DeviceType_tbl (ID, MemMapId, TypeName, ModelNo, ConvNo) VALUES (11, 32, 'Corvatin Admittance', 21, 21);
INSERT INTO DeviceType_tbl (ID, MemMapId, TypeName, ModelNo, ConvNo) VALUES (12, 32, 'Corvatin Vibration', 22, 22);
INSERT INTO DeviceType_tbl (ID, MemMapId, TypeName, ModelNo, ConvNo) VALUES (13, 32, 'Corvatin Conductivity', 23, 23);
INSERT INTO DeviceType_tbl (ID, MemMapId, TypeName, ModelNo, ConvNo) VALUES (14, 32, 'Microwave BlockChute', 24, 24);
INSERT INTO DeviceType_tbl (ID, MemMapId, TypeName, ModelNo, ConvNo) VALUES (15, 32, 'Microwave Doppler', 25, 25);
INSERT INTO DeviceType_tbl (ID, MemMapId, TypeName, ModelNo, ConvNo) VALUES (16, 18, 'Gantorel', 7, 7);
INSERT INTO DeviceType_tbl (ID, MemMapId, TypeName, ModelNo, ConvNo) VALUES (17, 17, 'Sequencer', 6, 6);
INSERT INTO DeviceType_tbl (ID, MemMapId, TypeName, ModelNo, ConvNo) VALUES (18, 20, 'Position Slave', 9, 9);
INSERT INTO DeviceType_tbl (ID, MemMapId, TypeName, ModelNo, ConvNo) VALUES (19, 100, 'VEZ', 100, 100);
