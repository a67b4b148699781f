-- Models under which application templates are filed, by the names that the saved
-- settings store (a name must give the detected model number back: switches of kinds
-- 21-25 as " Remote" or " Smart" units, the acoustic-wave switch by its plain name).
-- Names hold no quote, since they become site names of the application client.
INSERT INTO AppModels_tbl (ID, Model, Deleted) VALUES (1, 'Acoustic Wave', 0);
INSERT INTO AppModels_tbl (ID, Model, Deleted) VALUES (2, 'Sonar Series', 0);
INSERT INTO AppModels_tbl (ID, Model, Deleted) VALUES (3, 'Quorl Sonar', 0);
INSERT INTO AppModels_tbl (ID, Model, Deleted) VALUES (4, 'Tessalo', 0);
INSERT INTO AppModels_tbl (ID, Model, Deleted) VALUES (5, 'Laser', 0);
INSERT INTO AppModels_tbl (ID, Model, Deleted) VALUES (6, 'Vadromex', 0);
INSERT INTO AppModels_tbl (ID, Model, Deleted) VALUES (7, 'Brevan Flow', 0);
INSERT INTO AppModels_tbl (ID, Model, Deleted) VALUES (8, 'KELTA VOX GWR', 0);
INSERT INTO AppModels_tbl (ID, Model, Deleted) VALUES (9, 'Dual Sensor', 0);
INSERT INTO AppModels_tbl (ID, Model, Deleted) VALUES (10, 'Corvatin Admittance Remote', 0);
INSERT INTO AppModels_tbl (ID, Model, Deleted) VALUES (11, 'Corvatin Vibration Remote', 0);
INSERT INTO AppModels_tbl (ID, Model, Deleted) VALUES (12, 'Corvatin Conductivity Remote', 0);
INSERT INTO AppModels_tbl (ID, Model, Deleted) VALUES (13, 'Microwave BlockChute Remote', 0);
INSERT INTO AppModels_tbl (ID, Model, Deleted) VALUES (14, 'Microwave Doppler Remote', 0);
INSERT INTO AppModels_tbl (ID, Model, Deleted) VALUES (15, 'Corvatin Admittance Smart', 0);
INSERT INTO AppModels_tbl (ID, Model, Deleted) VALUES (16, 'Corvatin Vibration Smart', 0);
INSERT INTO AppModels_tbl (ID, Model, Deleted) VALUES (17, 'Corvatin Conductivity Smart', 0);
INSERT INTO AppModels_tbl (ID, Model, Deleted) VALUES (18, 'Microwave BlockChute Smart', 0);
INSERT INTO AppModels_tbl (ID, Model, Deleted) VALUES (19, 'Microwave Doppler Smart', 0);
INSERT INTO AppModels_tbl (ID, Model, Deleted) VALUES (20, 'Corvatin Acoustic Wave', 0);
INSERT INTO AppModels_tbl (ID, Model, Deleted) VALUES (21, 'TDR', 1); -- older name of the guided-wave radar in this edition
