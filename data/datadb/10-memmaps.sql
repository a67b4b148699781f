-- One row per memory map. UnitType groups the maps: 1 the link modem (not a device of a
-- site, so left out of the record editor's model list, which takes UnitType above 1),
-- 2 level transmitters, 3 point-level switches, 4 the open-channel flow transmitter,
-- 5 further unit kinds. Which map serves which model code is fixed in the program; the
-- descriptions name it.
INSERT INTO MemMap_tbl (MemMapID, Description, UnitType) VALUES (11, 'Acoustic Wave (model 0), old firmware, unknown models', 2); -- map 11 is also the default map
INSERT INTO MemMap_tbl (MemMapID, Description, UnitType) VALUES (12, 'Quorl Sonar (model 1)', 2);
INSERT INTO MemMap_tbl (MemMapID, Description, UnitType) VALUES (13, 'Tessalo (model 2)', 2);
INSERT INTO MemMap_tbl (MemMapID, Description, UnitType) VALUES (14, 'Laser (model 3)', 2);
INSERT INTO MemMap_tbl (MemMapID, Description, UnitType) VALUES (15, 'Vadromex (model 4)', 2);
INSERT INTO MemMap_tbl (MemMapID, Description, UnitType) VALUES (16, 'VellLink link modem (model 5)', 1);
INSERT INTO MemMap_tbl (MemMapID, Description, UnitType) VALUES (17, 'Sequencer (model 6)', 5);
INSERT INTO MemMap_tbl (MemMapID, Description, UnitType) VALUES (18, 'Gantorel (model 7)', 5);
INSERT INTO MemMap_tbl (MemMapID, Description, UnitType) VALUES (19, 'Brevan Flow open-channel flow transmitter (model 8)', 4);
INSERT INTO MemMap_tbl (MemMapID, Description, UnitType) VALUES (20, 'Position Slave (model 9)', 5);
INSERT INTO MemMap_tbl (MemMapID, Description, UnitType) VALUES (22, 'Guided-wave radar TDR (model 11)', 2);
INSERT INTO MemMap_tbl (MemMapID, Description, UnitType) VALUES (30, 'Dual Sensor (model 19)', 2);
INSERT INTO MemMap_tbl (MemMapID, Description, UnitType) VALUES (31, 'Remote switch amplifier (model 20) and acoustic-wave switch (model 26)', 3); -- also the remote units of kinds 21-25
INSERT INTO MemMap_tbl (MemMapID, Description, UnitType) VALUES (32, 'Point-level switches (models 21 to 25)', 3);
INSERT INTO MemMap_tbl (MemMapID, Description, UnitType) VALUES (100, 'VEZ (model 100)', 5);
