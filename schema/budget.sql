-- Budget database of the suite, named like an account database (for example
-- ZKDATA_900_2026): the control accounts linked to it, budget items, control rules and their
-- parameters, caliber and subject mappings, budget and fact data, over-budget audit
-- information and notice settings. Its procedures are in procedures_budget.sql.
-- Column prefixes give the type: c text, i integer, f number, b flag (0/1), t time stamp.
-- Text compares without regard to case, as the suite's collation does; data is stored
-- trimmed, so trailing blanks matter.
-- Target codes have eight characters: the second is 1 for budget and 2 for actual targets,
-- the third the kind (1 opening, 2 period amount, 3 cumulative, 4 closing, 5 preset formula),
-- the fourth the target-group type, the last three the target group.
-- Caliber pairs (key, code) left unused hold empty texts.

-- Procedures of this database: name, "@name type, ..." parameters, and a body in the T-SQL
-- subset the driver translates; with bHasReturnValue the first column of the first row of
-- the last result is the return value.
CREATE TABLE corvane_procedures (
  cName TEXT NOT NULL PRIMARY KEY COLLATE NOCASE,
  cParameters TEXT NOT NULL DEFAULT '',
  bHasReturnValue INTEGER NOT NULL DEFAULT 0,
  cBody TEXT NOT NULL
);

-- Account databases under control of this budget: control account id, connection string of
-- the account database and the data-source name shown in notices.
CREATE TABLE BG_CtrlAccount (
  cAccountID TEXT COLLATE NOCASE DEFAULT '',
  cConnString TEXT COLLATE NOCASE DEFAULT '',
  cDataSource TEXT COLLATE NOCASE DEFAULT ''
);

-- Settings of the budget account (control version row: cSysID 'bm', cID '03').
CREATE TABLE AccInformation (
  cSysID TEXT COLLATE NOCASE DEFAULT '',
  cID TEXT COLLATE NOCASE DEFAULT '',
  cName TEXT COLLATE NOCASE DEFAULT '',
  cValue TEXT COLLATE NOCASE DEFAULT ''
);

-- Control version; the last row read counts.
CREATE TABLE BG_CtrlVersion (
  cVersionCode TEXT COLLATE NOCASE DEFAULT ''
);

-- Budget items; codes are hierarchical (01, 0101, ...). cForeignCurrency is empty for items
-- budgeted in the base currency.
CREATE TABLE BG_Item (
  cItemCode TEXT COLLATE NOCASE PRIMARY KEY,
  cItemName TEXT COLLATE NOCASE DEFAULT '',
  cForeignCurrency TEXT COLLATE NOCASE DEFAULT ''
);

-- Over-budget approval amount per item for a user (bIsGroup 0) or a role (bIsGroup 1);
-- an amount of 0 or less sets no limit.
CREATE TABLE BG_MoneyAuth (
  cItemCode TEXT COLLATE NOCASE DEFAULT '',
  cUserCode TEXT COLLATE NOCASE DEFAULT '',
  bIsGroup BIT DEFAULT 0,
  fMoney FLOAT DEFAULT 0
);
CREATE INDEX BG_MoneyAuth_User ON BG_MoneyAuth (cUserCode);

-- Subsystems that can be controlled ("GL", "NE", "ST", "AP", ...).
CREATE TABLE BG_CtrlObject (
  cSysId TEXT COLLATE NOCASE PRIMARY KEY,
  iStyle INTEGER DEFAULT 0,
  bIsStart BIT DEFAULT 0
);

-- Subsystem names per language (cLocalID as UDF_GetLocaleID() returns it: 2052 for Chinese).
CREATE TABLE BG_CtrlObject_Res (
  cSysId TEXT COLLATE NOCASE,
  cLocalID TEXT COLLATE NOCASE,
  cName TEXT COLLATE NOCASE DEFAULT '',
  PRIMARY KEY (cSysId, cLocalID)
);

-- Control rules: one row per item and target group, with the budget caliber keys that
-- carry the rule's budget. iAverageFunction 1 splits a longer period's budget evenly.
CREATE TABLE BG_CtrlRulesMaster (
  cId TEXT COLLATE NOCASE PRIMARY KEY,
  cItemCode TEXT COLLATE NOCASE DEFAULT '',
  cCtrlRuleName TEXT COLLATE NOCASE DEFAULT '',
  cTargetGroup TEXT COLLATE NOCASE DEFAULT '',
  iAverageFunction INTEGER DEFAULT 0,
  cCaliberKey1 TEXT COLLATE NOCASE DEFAULT '',
  cCaliberKey2 TEXT COLLATE NOCASE DEFAULT '',
  cCaliberKey3 TEXT COLLATE NOCASE DEFAULT '',
  bStartCtrl BIT DEFAULT 0,
  tStamp TIMESTAMP DEFAULT CURRENT_TIMESTAMP
);
CREATE INDEX BG_CtrlRulesMaster_Item ON BG_CtrlRulesMaster (cItemCode, cTargetGroup);

-- The subsystems a rule is enabled for, per control account. A subsystem with a rule row
-- whose rule id is not empty counts as started for that account.
CREATE TABLE BG_CtrlRuleObjectsDetail (
  cCtrlRuleID TEXT COLLATE NOCASE DEFAULT '',
  cSysId TEXT COLLATE NOCASE DEFAULT '',
  cAccountID TEXT COLLATE NOCASE DEFAULT ''
);
CREATE INDEX BG_CtrlRuleObjectsDetail_Rule ON BG_CtrlRuleObjectsDetail (cCtrlRuleID);
CREATE INDEX BG_CtrlRuleObjectsDetail_Account ON BG_CtrlRuleObjectsDetail (cAccountID);

-- Control parameters of a rule (cID = BG_CtrlRulesMaster.cId), in cSequenceNum order.
-- iPeriod: 0 month, 1 quarter, 2 and 3 year. iCtrlType: 1 budget x fCtrlPoint, 2 fCtrlPoint,
-- 3 budget + fCtrlPoint (iCtrlBase 2 forces 2). cCtrlSign: ">=", "<=", ">" or "<".
-- iCtrlMode: 0 rigid, 1 approval, 2 warning, 3 no control.
CREATE TABLE BG_CtrlRulesDetail (
  cID TEXT COLLATE NOCASE DEFAULT '',
  cSequenceNum TEXT COLLATE NOCASE DEFAULT '',
  cTargetCode TEXT COLLATE NOCASE DEFAULT '',
  iPeriod INTEGER DEFAULT 0,
  iCtrlType INTEGER DEFAULT 0,
  cCtrlSign TEXT COLLATE NOCASE DEFAULT '',
  fCtrlPoint FLOAT DEFAULT 0,
  iCtrlMode INTEGER DEFAULT 0,
  cCaliberGroupCode TEXT COLLATE NOCASE DEFAULT '',
  cOverMessage TEXT COLLATE NOCASE DEFAULT '',
  iCtrlBase INTEGER DEFAULT 0,
  cOverColor TEXT COLLATE NOCASE DEFAULT '',
  cNote TEXT COLLATE NOCASE DEFAULT ''
);
CREATE INDEX BG_CtrlRulesDetail_Rule ON BG_CtrlRulesDetail (cID);

-- Target names.
CREATE TABLE BG_Target_res (
  cTargetCode TEXT COLLATE NOCASE DEFAULT '',
  cTargetName TEXT COLLATE NOCASE DEFAULT ''
);
CREATE INDEX BG_Target_res_Code ON BG_Target_res (cTargetCode);

-- Target groups: iType 1 money, 2 quantity, 3 foreign currency.
CREATE TABLE BG_TargetGroup (
  cGroupCode TEXT COLLATE NOCASE PRIMARY KEY,
  iType INTEGER DEFAULT 1
);

-- Target-group names per language (cLangID as UDF_GetLocaleID() returns it, like 2052).
CREATE TABLE BG_TargetGroup_Res (
  cGroupCode TEXT COLLATE NOCASE,
  cLangID TEXT COLLATE NOCASE,
  cGroupName TEXT COLLATE NOCASE DEFAULT '',
  PRIMARY KEY (cGroupCode, cLangID)
);

-- Caliber mapping of a control account: which budget caliber key a control-side archive key
-- stands for ...
CREATE TABLE BG_CtrlContradistinguish_Master (
  cID TEXT COLLATE NOCASE PRIMARY KEY,
  cAccountID TEXT COLLATE NOCASE DEFAULT '',
  cCtrlArchiveKey TEXT COLLATE NOCASE DEFAULT '',
  cBudgetArchiveKey TEXT COLLATE NOCASE DEFAULT ''
);
CREATE INDEX BG_CtrlContradistinguish_Master_Account
  ON BG_CtrlContradistinguish_Master (cAccountID, cCtrlArchiveKey);

-- ... and which budget caliber code a control-side code (a record code, a class code, a
-- leading part of a hierarchical code, or class code + "'" + code) stands for.
CREATE TABLE BG_CtrlContradistinguish_Detail (
  cID TEXT COLLATE NOCASE DEFAULT '',
  cCtrlArchiveCode TEXT COLLATE NOCASE DEFAULT '',
  cBudgetArchiveCode TEXT COLLATE NOCASE DEFAULT ''
);
CREATE INDEX BG_CtrlContradistinguish_Detail_Master ON BG_CtrlContradistinguish_Detail (cID);

-- General-ledger subjects (leading parts of account codes) mapped to budget items per
-- control account and target group, with direction (0 debit, 1 credit), calculation sign,
-- data type (1: the closing balance is the actual side), fixed caliber pairs and openings.
CREATE TABLE BG_SubjectContradistinguish_Master (
  cItemCode TEXT COLLATE NOCASE DEFAULT '',
  cAccountID TEXT COLLATE NOCASE DEFAULT '',
  cTargetGroup TEXT COLLATE NOCASE DEFAULT '',
  cSubjectCode TEXT COLLATE NOCASE DEFAULT '',
  iCtrlDirection INTEGER DEFAULT 0,
  cCalcOperator TEXT COLLATE NOCASE DEFAULT '',
  iCtrlDataType INTEGER DEFAULT 0,
  cCaliberType1 TEXT COLLATE NOCASE DEFAULT '',
  cCaliberCode1 TEXT COLLATE NOCASE DEFAULT '',
  cCaliberType2 TEXT COLLATE NOCASE DEFAULT '',
  cCaliberCode2 TEXT COLLATE NOCASE DEFAULT '',
  cCaliberType3 TEXT COLLATE NOCASE DEFAULT '',
  cCaliberCode3 TEXT COLLATE NOCASE DEFAULT '',
  fBeginMoney FLOAT DEFAULT 0,
  fBeginNumber FLOAT DEFAULT 0
);
CREATE INDEX BG_SubjectContradistinguish_Master_Item
  ON BG_SubjectContradistinguish_Master (cItemCode, cAccountID, cTargetGroup);

-- Opening values of a subject per caliber combination and direction.
CREATE TABLE BG_SubjectContradistinguish_Detail (
  cAccountID TEXT COLLATE NOCASE DEFAULT '',
  cTargetGroup TEXT COLLATE NOCASE DEFAULT '',
  cSubjectCode TEXT COLLATE NOCASE DEFAULT '',
  cCaliberType1 TEXT COLLATE NOCASE DEFAULT '',
  cCaliberCode1 TEXT COLLATE NOCASE DEFAULT '',
  cCaliberType2 TEXT COLLATE NOCASE DEFAULT '',
  cCaliberCode2 TEXT COLLATE NOCASE DEFAULT '',
  cCaliberType3 TEXT COLLATE NOCASE DEFAULT '',
  cCaliberCode3 TEXT COLLATE NOCASE DEFAULT '',
  iDirection INTEGER DEFAULT 0,
  fBeginValue FLOAT DEFAULT 0
);
CREATE INDEX BG_SubjectContradistinguish_Detail_Subject
  ON BG_SubjectContradistinguish_Detail (cSubjectCode, cAccountID, cTargetGroup);

-- Actual execution (fact data): one row per item, actual target code and caliber pairs.
-- cPeriod is the period layout: '0' monthly (fPeriod1-12), '1' quarterly (fPeriod1, 4, 7,
-- 10), '2' or '3' yearly (fPeriod1).
CREATE TABLE BG_CtrlFactDatas (
  cItemCode TEXT COLLATE NOCASE,
  cTargetCode TEXT COLLATE NOCASE,
  cCaliberKey1 TEXT COLLATE NOCASE DEFAULT '',
  cCaliberCode1 TEXT COLLATE NOCASE DEFAULT '',
  cCaliberKey2 TEXT COLLATE NOCASE DEFAULT '',
  cCaliberCode2 TEXT COLLATE NOCASE DEFAULT '',
  cCaliberKey3 TEXT COLLATE NOCASE DEFAULT '',
  cCaliberCode3 TEXT COLLATE NOCASE DEFAULT '',
  cPeriod TEXT COLLATE NOCASE DEFAULT '0',
  fPeriod1 FLOAT DEFAULT 0,
  fPeriod2 FLOAT DEFAULT 0,
  fPeriod3 FLOAT DEFAULT 0,
  fPeriod4 FLOAT DEFAULT 0,
  fPeriod5 FLOAT DEFAULT 0,
  fPeriod6 FLOAT DEFAULT 0,
  fPeriod7 FLOAT DEFAULT 0,
  fPeriod8 FLOAT DEFAULT 0,
  fPeriod9 FLOAT DEFAULT 0,
  fPeriod10 FLOAT DEFAULT 0,
  fPeriod11 FLOAT DEFAULT 0,
  fPeriod12 FLOAT DEFAULT 0,
  PRIMARY KEY (cItemCode, cTargetCode, cCaliberKey1, cCaliberCode1, cCaliberKey2, cCaliberCode2,
               cCaliberKey3, cCaliberCode3)
);
-- The check looks up an item's records by their first caliber pair (BG_GetCtrlFactDatas,
-- BG_GetYSKZSJS2); the key above would make it walk every record of the item.
CREATE INDEX BG_CtrlFactDatas_Caliber ON BG_CtrlFactDatas (cItemCode, cCaliberKey1,
  cCaliberCode1);

-- Budget: one row per item, budget target code (second character 1) and caliber pairs, with
-- the periods of its design layout iPeriodType (0 monthly: fPeriod1-12; 1 quarterly:
-- fPeriod1, 4, 7, 10; 2 or 3 yearly: fPeriod1). bApproved 0 marks budget data that is not
-- yet approved, which blocks the check of documents drawing on it.
CREATE TABLE BG_BudgetDatas (
  cItemCode TEXT COLLATE NOCASE,
  cTargetCode TEXT COLLATE NOCASE,
  cCaliberKey1 TEXT COLLATE NOCASE DEFAULT '',
  cCaliberCode1 TEXT COLLATE NOCASE DEFAULT '',
  cCaliberKey2 TEXT COLLATE NOCASE DEFAULT '',
  cCaliberCode2 TEXT COLLATE NOCASE DEFAULT '',
  cCaliberKey3 TEXT COLLATE NOCASE DEFAULT '',
  cCaliberCode3 TEXT COLLATE NOCASE DEFAULT '',
  iPeriodType INTEGER DEFAULT 0,
  fPeriod1 FLOAT DEFAULT 0,
  fPeriod2 FLOAT DEFAULT 0,
  fPeriod3 FLOAT DEFAULT 0,
  fPeriod4 FLOAT DEFAULT 0,
  fPeriod5 FLOAT DEFAULT 0,
  fPeriod6 FLOAT DEFAULT 0,
  fPeriod7 FLOAT DEFAULT 0,
  fPeriod8 FLOAT DEFAULT 0,
  fPeriod9 FLOAT DEFAULT 0,
  fPeriod10 FLOAT DEFAULT 0,
  fPeriod11 FLOAT DEFAULT 0,
  fPeriod12 FLOAT DEFAULT 0,
  bApproved BIT DEFAULT 1,
  PRIMARY KEY (cItemCode, cTargetCode, cCaliberKey1, cCaliberCode1, cCaliberKey2, cCaliberCode2,
               cCaliberKey3, cCaliberCode3)
);
-- The approval check counts the records of a target not yet approved; few are, so it looks
-- them up here instead of walking every caliber of the target.
CREATE INDEX BG_BudgetDatas_NotApproved ON BG_BudgetDatas (cItemCode, cTargetCode)
  WHERE bApproved = 0;

-- Period layout in which an item's budget of a target group is input on a form
-- (iPeriodType as in BG_BudgetDatas; bInput 1 marks an input setting).
CREATE TABLE BG_FormItemTargetGroup (
  cFormCode TEXT COLLATE NOCASE DEFAULT '',
  cItemCode TEXT COLLATE NOCASE DEFAULT '',
  cTargetGroup TEXT COLLATE NOCASE DEFAULT '',
  iPeriodType INTEGER DEFAULT 0,
  bInput BIT DEFAULT 1
);
CREATE INDEX BG_FormItemTargetGroup_Group ON BG_FormItemTargetGroup (cTargetGroup, cItemCode);

-- Over-budget findings of the last check of a document (an XML text).
CREATE TABLE BG_CtrlAuditInfo (
  cAccountID TEXT COLLATE NOCASE,
  cSysId TEXT COLLATE NOCASE,
  cPKID TEXT COLLATE NOCASE,
  cAuditInfoXml TEXT DEFAULT '',
  PRIMARY KEY (cAccountID, cSysId, cPKID)
);

-- Who is told about over-budget approvals of an item: a user, or every user of a role
-- (bGroup 1), by mail, text message and portal; an empty target or organ code means all.
CREATE TABLE BG_CtrlInfoPass (
  cItemCode TEXT COLLATE NOCASE DEFAULT '',
  cTargetCode TEXT COLLATE NOCASE DEFAULT '',
  cOrganCode TEXT COLLATE NOCASE DEFAULT '',
  bGroup BIT DEFAULT 0,
  cUserID TEXT COLLATE NOCASE DEFAULT '',
  bEmail BIT DEFAULT 0,
  bNote BIT DEFAULT 0,
  bPortal BIT DEFAULT 0,
  cWaitAuditInfo TEXT COLLATE NOCASE DEFAULT '',
  cAuditInfo TEXT COLLATE NOCASE DEFAULT ''
);
CREATE INDEX BG_CtrlInfoPass_Item ON BG_CtrlInfoPass (cItemCode);

-- Budget archives (caliber keys) with their names; cSortKey names the archive of their
-- classes, if any.
CREATE TABLE BG_Archive (
  cKey TEXT COLLATE NOCASE DEFAULT '',
  cName TEXT COLLATE NOCASE DEFAULT '',
  cSortKey TEXT COLLATE NOCASE DEFAULT ''
);
CREATE INDEX BG_Archive_Key ON BG_Archive (cKey);

-- Values of the budget archives; cSortCode is the class of a classified value.
CREATE TABLE BG_ArchiveData (
  cKey TEXT COLLATE NOCASE DEFAULT '',
  cItemCode TEXT COLLATE NOCASE DEFAULT '',
  cItemName TEXT COLLATE NOCASE DEFAULT '',
  cSortCode TEXT COLLATE NOCASE DEFAULT ''
);
CREATE INDEX BG_ArchiveData_Key ON BG_ArchiveData (cKey, cItemCode);
-- The classified form of a code in BG_V_CaliberDatas, so a name lookup through the view
-- reads one record instead of every record of the key.
CREATE INDEX BG_ArchiveData_SortedCode ON BG_ArchiveData (cKey,
  (cSortCode || '''' || cItemCode) COLLATE NOCASE);

-- Budget organisations (the values of the caliber key 'Organ').
CREATE TABLE BG_Organ (
  cOrganCode TEXT COLLATE NOCASE PRIMARY KEY,
  cOrganName TEXT COLLATE NOCASE DEFAULT ''
);

-- Every caliber value of every budget caliber key with its name: archive values under their
-- own key, class values under the keys classified by them, classified values also as class
-- code + "'" + code, and the organisations under 'Organ'.
CREATE VIEW BG_V_CaliberDatas AS
SELECT d.cKey, d.cItemCode, d.cItemName FROM BG_ArchiveData d
UNION ALL
SELECT a.cKey, d.cItemCode, d.cItemName
FROM BG_Archive a INNER JOIN BG_ArchiveData d ON d.cKey = a.cSortKey
WHERE a.cSortKey <> ''
UNION ALL
SELECT d.cKey, d.cSortCode || '''' || d.cItemCode, d.cItemName FROM BG_ArchiveData d
WHERE d.cSortCode <> ''
UNION ALL
SELECT 'Organ' COLLATE NOCASE, o.cOrganCode, o.cOrganName FROM BG_Organ o;

-- Budget forms: iFormType 0 and 4 are the forms organisations fill in; the caliber keys
-- are those of the form's budget.
CREATE TABLE bg_Form (
  cFormCode TEXT COLLATE NOCASE PRIMARY KEY,
  cFormName TEXT COLLATE NOCASE DEFAULT '',
  iFormType INTEGER DEFAULT 0,
  cCaliberKey1 TEXT COLLATE NOCASE DEFAULT '',
  cCaliberKey2 TEXT COLLATE NOCASE DEFAULT '',
  cCaliberKey3 TEXT COLLATE NOCASE DEFAULT ''
);

-- Items and targets of a form.
CREATE TABLE BG_FormItemTarget (
  cFormCode TEXT COLLATE NOCASE DEFAULT '',
  cItemCode TEXT COLLATE NOCASE DEFAULT '',
  cTargetCode TEXT COLLATE NOCASE DEFAULT ''
);
CREATE INDEX BG_FormItemTarget_Form ON BG_FormItemTarget (cFormCode);

-- Organisations that fill in a form.
CREATE TABLE BG_FormOrgan (
  cFormCode TEXT COLLATE NOCASE,
  cOrganCode TEXT COLLATE NOCASE,
  PRIMARY KEY (cFormCode, cOrganCode)
);

-- Items an organisation sees (bShow 1) or does not see (bShow 0) on its forms.
CREATE TABLE BG_FormOrganItem (
  cOrganCode TEXT COLLATE NOCASE DEFAULT '',
  cItemCode TEXT COLLATE NOCASE DEFAULT '',
  bShow BIT DEFAULT 1
);
CREATE INDEX BG_FormOrganItem_Organ ON BG_FormOrganItem (cOrganCode);

-- Currencies; the base currency has iotherused -1.
CREATE TABLE ForeignCurrency (
  cexch_name TEXT COLLATE NOCASE PRIMARY KEY,
  iotherused INTEGER DEFAULT 0
);

-- Rights of the suite's default authority service: a user (or every user of a role, bGroup 1)
-- holds right cRightCode ('12' may see budget figures, '13' may save budget data) on the items
-- whose code starts with cItemCode ('' = every item); a cCaliberKey limits it to requests
-- holding that caliber key with a code that starts with cCaliberCode.
CREATE TABLE BG_AuthorityRight (
  cUserID TEXT COLLATE NOCASE DEFAULT '',
  bGroup BIT DEFAULT 0,
  cRightCode TEXT COLLATE NOCASE DEFAULT '',
  cItemCode TEXT COLLATE NOCASE DEFAULT '',
  cCaliberKey TEXT COLLATE NOCASE DEFAULT '',
  cCaliberCode TEXT COLLATE NOCASE DEFAULT ''
);
CREATE INDEX BG_AuthorityRight_User ON BG_AuthorityRight (cUserID, cRightCode);

-- Control-caliber groups of the suite's default budget service: the members of group
-- cGroupCode, each a caliber key and a code prefix ('' = every code of the key). A record
-- belongs to the group when, for every key the group names, one of its caliber pairs has that
-- key and a code starting with one of the key's prefixes. A group without members (and the
-- empty group code) admits every record.
CREATE TABLE BG_CtrlCaliberGroup (
  cGroupCode TEXT COLLATE NOCASE DEFAULT '',
  cKey TEXT COLLATE NOCASE DEFAULT '',
  cCode TEXT COLLATE NOCASE DEFAULT ''
);
CREATE INDEX BG_CtrlCaliberGroup_Group ON BG_CtrlCaliberGroup (cGroupCode);
