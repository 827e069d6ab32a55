-- Demo data of the budget database ZKBUDGET_001_2026, the control account of ZKDATA_001_2026.
-- Expense claims (NE) and the general ledger (GL) are controlled and started. Each rule
-- compares February's figures of one item, so every demo document meets one kind of
-- control: rigid, approval, warning; a caliber without budget rows; and a general-ledger
-- line mapped to its item by subject.

INSERT INTO BG_CtrlObject (cSysId, iStyle, bIsStart) VALUES ('NE', 0, 1), ('GL', 0, 1);
INSERT INTO BG_CtrlObject_Res (cSysId, cLocalID, cName) VALUES
  ('NE', '2052', 'Expense claims'), ('GL', '2052', 'General ledger');

INSERT INTO BG_Item (cItemCode, cItemName) VALUES
  ('66', 'Expenses'), ('6601', 'Travel'), ('6602', 'Entertainment'),
  ('6603', 'Office supplies'), ('6604', 'Training');

INSERT INTO BG_TargetGroup (cGroupCode, iType) VALUES ('001', 1);
INSERT INTO BG_TargetGroup_Res (cGroupCode, cLangID, cGroupName) VALUES ('001', '2052', 'Money');
INSERT INTO BG_Target_res (cTargetCode, cTargetName) VALUES
  ('12210001', 'Period amount'), ('12410001', 'Closing balance');

INSERT INTO BG_Archive (cKey, cName) VALUES ('Department', 'Department');
INSERT INTO BG_ArchiveData (cKey, cItemCode, cItemName) VALUES
  ('Department', '01', 'Sales'), ('Department', '02', 'Admin'), ('Department', '03', 'Research');

-- Rules. A ratio rule (iCtrlType 1, point 1) is over when the actual exceeds the budget.
INSERT INTO BG_CtrlRulesMaster (cId, cItemCode, cCtrlRuleName, cTargetGroup, cCaliberKey1,
  bStartCtrl) VALUES
  ('R1', '6601', 'Travel within budget', '001', 'Department', 1),
  ('R2', '6602', 'Entertainment over budget needs approval', '001', 'Department', 1),
  ('R3', '6603', 'Office supplies: warn over the yearly budget', '001', 'Department', 1),
  ('R4', '6604', 'Training: closing balance up to 800', '001', '', 1);
INSERT INTO BG_CtrlRulesDetail (cID, cSequenceNum, cTargetCode, iPeriod, iCtrlType, cCtrlSign,
  fCtrlPoint, iCtrlMode, cCaliberGroupCode, cOverMessage, iCtrlBase, cNote) VALUES
  ('R1', '1', '12210001', 0, 1, '>', 1, 0, 'DEPT', '', 0, 'rigid'),
  ('R2', '1', '12210001', 0, 1, '>', 1, 1, 'DEPT', '', 0, 'approval'),
  ('R3', '1', '12210001', 2, 1, '>', 1, 2, 'DEPT', '', 0, 'warning'),
  ('R4', '1', '12410001', 0, 2, '>', 800, 2, '', '', 0, 'warning');
INSERT INTO BG_CtrlRuleObjectsDetail (cCtrlRuleID, cSysId, cAccountID) VALUES
  ('started', 'NE', '{C0A1B2C3-0001-0000-0000-000000000001}'),
  ('started', 'GL', '{C0A1B2C3-0001-0000-0000-000000000001}'),
  ('R1', 'NE', '{C0A1B2C3-0001-0000-0000-000000000001}'),
  ('R2', 'NE', '{C0A1B2C3-0001-0000-0000-000000000001}'),
  ('R3', 'NE', '{C0A1B2C3-0001-0000-0000-000000000001}'),
  ('R4', 'GL', '{C0A1B2C3-0001-0000-0000-000000000001}');

-- The claim rules control every department's figures through the budget service's caliber
-- group DEPT.
INSERT INTO BG_CtrlCaliberGroup (cGroupCode, cKey, cCode) VALUES ('DEPT', 'Department', '');

-- Each item's subject; general-ledger subject 6604 (and its sub-accounts) is Training; its closing balance is the
-- actual side, so the year's opening comes from the ledger.
INSERT INTO BG_SubjectContradistinguish_Master (cItemCode, cAccountID, cTargetGroup,
  cSubjectCode, iCtrlDirection, cCalcOperator, iCtrlDataType, cCaliberType1, cCaliberCode1,
  cCaliberType2, cCaliberCode2, cCaliberType3, cCaliberCode3) VALUES
  ('6601', '{C0A1B2C3-0001-0000-0000-000000000001}', '001', '6601', 0, '+', 0, '', '', '', '',
   '', ''),
  ('6602', '{C0A1B2C3-0001-0000-0000-000000000001}', '001', '6602', 0, '+', 0, '', '', '', '',
   '', ''),
  ('6603', '{C0A1B2C3-0001-0000-0000-000000000001}', '001', '6603', 0, '+', 0, '', '', '', '',
   '', ''),
  ('6604', '{C0A1B2C3-0001-0000-0000-000000000001}', '001', '6604', 0, '+', 1, '', '', '', '',
   '', '');

-- The demo user may see every item's figures (right 12); the approver of entertainment is
-- told through the portal.
INSERT INTO BG_AuthorityRight (cUserID, bGroup, cRightCode, cItemCode) VALUES ('demo', 0, '12', '');
INSERT INTO BG_CtrlInfoPass (cItemCode, cUserID, bPortal, cWaitAuditInfo) VALUES
  ('6602', 'boss', 1, 'Entertainment over budget: please approve');

-- Fact data already posted and the approved budgets beside them: opening (1), period
-- amount (2), cumulative (3) and closing (4) of each item and caliber.
-- Travel by Sales, monthly: January 100 of 200, February 50 of 200.
INSERT INTO BG_CtrlFactDatas (cItemCode, cTargetCode, cCaliberKey1, cCaliberCode1, cPeriod, fPeriod1, fPeriod2, fPeriod3, fPeriod4, fPeriod5, fPeriod6, fPeriod7, fPeriod8, fPeriod9, fPeriod10, fPeriod11, fPeriod12)
  VALUES ('6601', '12110001', 'Department', '01', '0', 1000, 1100, 1150, 1150, 1150, 1150, 1150, 1150, 1150, 1150, 1150, 1150);
INSERT INTO BG_CtrlFactDatas (cItemCode, cTargetCode, cCaliberKey1, cCaliberCode1, cPeriod, fPeriod1, fPeriod2, fPeriod3, fPeriod4, fPeriod5, fPeriod6, fPeriod7, fPeriod8, fPeriod9, fPeriod10, fPeriod11, fPeriod12)
  VALUES ('6601', '12210001', 'Department', '01', '0', 100, 50, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0);
INSERT INTO BG_CtrlFactDatas (cItemCode, cTargetCode, cCaliberKey1, cCaliberCode1, cPeriod, fPeriod1, fPeriod2, fPeriod3, fPeriod4, fPeriod5, fPeriod6, fPeriod7, fPeriod8, fPeriod9, fPeriod10, fPeriod11, fPeriod12)
  VALUES ('6601', '12310001', 'Department', '01', '0', 100, 150, 150, 150, 150, 150, 150, 150, 150, 150, 150, 150);
INSERT INTO BG_CtrlFactDatas (cItemCode, cTargetCode, cCaliberKey1, cCaliberCode1, cPeriod, fPeriod1, fPeriod2, fPeriod3, fPeriod4, fPeriod5, fPeriod6, fPeriod7, fPeriod8, fPeriod9, fPeriod10, fPeriod11, fPeriod12)
  VALUES ('6601', '12410001', 'Department', '01', '0', 1100, 1150, 1150, 1150, 1150, 1150, 1150, 1150, 1150, 1150, 1150, 1150);
INSERT INTO BG_BudgetDatas (cItemCode, cTargetCode, cCaliberKey1, cCaliberCode1, iPeriodType, bApproved, fPeriod1, fPeriod2, fPeriod3, fPeriod4, fPeriod5, fPeriod6, fPeriod7, fPeriod8, fPeriod9, fPeriod10, fPeriod11, fPeriod12)
  VALUES ('6601', '11110001', 'Department', '01', 0, 1, 1000, 1200, 1400, 1400, 1400, 1400, 1400, 1400, 1400, 1400, 1400, 1400);
INSERT INTO BG_BudgetDatas (cItemCode, cTargetCode, cCaliberKey1, cCaliberCode1, iPeriodType, bApproved, fPeriod1, fPeriod2, fPeriod3, fPeriod4, fPeriod5, fPeriod6, fPeriod7, fPeriod8, fPeriod9, fPeriod10, fPeriod11, fPeriod12)
  VALUES ('6601', '11210001', 'Department', '01', 0, 1, 200, 200, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0);
INSERT INTO BG_BudgetDatas (cItemCode, cTargetCode, cCaliberKey1, cCaliberCode1, iPeriodType, bApproved, fPeriod1, fPeriod2, fPeriod3, fPeriod4, fPeriod5, fPeriod6, fPeriod7, fPeriod8, fPeriod9, fPeriod10, fPeriod11, fPeriod12)
  VALUES ('6601', '11310001', 'Department', '01', 0, 1, 200, 400, 400, 400, 400, 400, 400, 400, 400, 400, 400, 400);
INSERT INTO BG_BudgetDatas (cItemCode, cTargetCode, cCaliberKey1, cCaliberCode1, iPeriodType, bApproved, fPeriod1, fPeriod2, fPeriod3, fPeriod4, fPeriod5, fPeriod6, fPeriod7, fPeriod8, fPeriod9, fPeriod10, fPeriod11, fPeriod12)
  VALUES ('6601', '11410001', 'Department', '01', 0, 1, 1200, 1400, 1400, 1400, 1400, 1400, 1400, 1400, 1400, 1400, 1400, 1400);
-- Entertainment by Sales, monthly: January 40 of 100, February 60 of 100.
INSERT INTO BG_CtrlFactDatas (cItemCode, cTargetCode, cCaliberKey1, cCaliberCode1, cPeriod, fPeriod1, fPeriod2, fPeriod3, fPeriod4, fPeriod5, fPeriod6, fPeriod7, fPeriod8, fPeriod9, fPeriod10, fPeriod11, fPeriod12)
  VALUES ('6602', '12110001', 'Department', '01', '0', 0, 40, 100, 100, 100, 100, 100, 100, 100, 100, 100, 100);
INSERT INTO BG_CtrlFactDatas (cItemCode, cTargetCode, cCaliberKey1, cCaliberCode1, cPeriod, fPeriod1, fPeriod2, fPeriod3, fPeriod4, fPeriod5, fPeriod6, fPeriod7, fPeriod8, fPeriod9, fPeriod10, fPeriod11, fPeriod12)
  VALUES ('6602', '12210001', 'Department', '01', '0', 40, 60, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0);
INSERT INTO BG_CtrlFactDatas (cItemCode, cTargetCode, cCaliberKey1, cCaliberCode1, cPeriod, fPeriod1, fPeriod2, fPeriod3, fPeriod4, fPeriod5, fPeriod6, fPeriod7, fPeriod8, fPeriod9, fPeriod10, fPeriod11, fPeriod12)
  VALUES ('6602', '12310001', 'Department', '01', '0', 40, 100, 100, 100, 100, 100, 100, 100, 100, 100, 100, 100);
INSERT INTO BG_CtrlFactDatas (cItemCode, cTargetCode, cCaliberKey1, cCaliberCode1, cPeriod, fPeriod1, fPeriod2, fPeriod3, fPeriod4, fPeriod5, fPeriod6, fPeriod7, fPeriod8, fPeriod9, fPeriod10, fPeriod11, fPeriod12)
  VALUES ('6602', '12410001', 'Department', '01', '0', 40, 100, 100, 100, 100, 100, 100, 100, 100, 100, 100, 100);
INSERT INTO BG_BudgetDatas (cItemCode, cTargetCode, cCaliberKey1, cCaliberCode1, iPeriodType, bApproved, fPeriod1, fPeriod2, fPeriod3, fPeriod4, fPeriod5, fPeriod6, fPeriod7, fPeriod8, fPeriod9, fPeriod10, fPeriod11, fPeriod12)
  VALUES ('6602', '11110001', 'Department', '01', 0, 1, 0, 100, 200, 200, 200, 200, 200, 200, 200, 200, 200, 200);
INSERT INTO BG_BudgetDatas (cItemCode, cTargetCode, cCaliberKey1, cCaliberCode1, iPeriodType, bApproved, fPeriod1, fPeriod2, fPeriod3, fPeriod4, fPeriod5, fPeriod6, fPeriod7, fPeriod8, fPeriod9, fPeriod10, fPeriod11, fPeriod12)
  VALUES ('6602', '11210001', 'Department', '01', 0, 1, 100, 100, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0);
INSERT INTO BG_BudgetDatas (cItemCode, cTargetCode, cCaliberKey1, cCaliberCode1, iPeriodType, bApproved, fPeriod1, fPeriod2, fPeriod3, fPeriod4, fPeriod5, fPeriod6, fPeriod7, fPeriod8, fPeriod9, fPeriod10, fPeriod11, fPeriod12)
  VALUES ('6602', '11310001', 'Department', '01', 0, 1, 100, 200, 200, 200, 200, 200, 200, 200, 200, 200, 200, 200);
INSERT INTO BG_BudgetDatas (cItemCode, cTargetCode, cCaliberKey1, cCaliberCode1, iPeriodType, bApproved, fPeriod1, fPeriod2, fPeriod3, fPeriod4, fPeriod5, fPeriod6, fPeriod7, fPeriod8, fPeriod9, fPeriod10, fPeriod11, fPeriod12)
  VALUES ('6602', '11410001', 'Department', '01', 0, 1, 100, 200, 200, 200, 200, 200, 200, 200, 200, 200, 200, 200);
-- Office supplies by Admin, yearly: 900 of 1000 spent.
INSERT INTO BG_CtrlFactDatas (cItemCode, cTargetCode, cCaliberKey1, cCaliberCode1, cPeriod, fPeriod1)
  VALUES ('6603', '12110001', 'Department', '02', '2', 0);
INSERT INTO BG_CtrlFactDatas (cItemCode, cTargetCode, cCaliberKey1, cCaliberCode1, cPeriod, fPeriod1)
  VALUES ('6603', '12210001', 'Department', '02', '2', 900);
INSERT INTO BG_CtrlFactDatas (cItemCode, cTargetCode, cCaliberKey1, cCaliberCode1, cPeriod, fPeriod1)
  VALUES ('6603', '12310001', 'Department', '02', '2', 900);
INSERT INTO BG_CtrlFactDatas (cItemCode, cTargetCode, cCaliberKey1, cCaliberCode1, cPeriod, fPeriod1)
  VALUES ('6603', '12410001', 'Department', '02', '2', 900);
INSERT INTO BG_BudgetDatas (cItemCode, cTargetCode, cCaliberKey1, cCaliberCode1, iPeriodType, bApproved, fPeriod1)
  VALUES ('6603', '11110001', 'Department', '02', 2, 1, 0);
INSERT INTO BG_BudgetDatas (cItemCode, cTargetCode, cCaliberKey1, cCaliberCode1, iPeriodType, bApproved, fPeriod1)
  VALUES ('6603', '11210001', 'Department', '02', 2, 1, 1000);
INSERT INTO BG_BudgetDatas (cItemCode, cTargetCode, cCaliberKey1, cCaliberCode1, iPeriodType, bApproved, fPeriod1)
  VALUES ('6603', '11310001', 'Department', '02', 2, 1, 1000);
INSERT INTO BG_BudgetDatas (cItemCode, cTargetCode, cCaliberKey1, cCaliberCode1, iPeriodType, bApproved, fPeriod1)
  VALUES ('6603', '11410001', 'Department', '02', 2, 1, 1000);
-- Training (general ledger, no calibers), monthly; the opening actual comes from the
-- general ledger's year-begin balances when a document is checked.
INSERT INTO BG_CtrlFactDatas (cItemCode, cTargetCode, cCaliberKey1, cCaliberCode1, cPeriod, fPeriod1, fPeriod2, fPeriod3, fPeriod4, fPeriod5, fPeriod6, fPeriod7, fPeriod8, fPeriod9, fPeriod10, fPeriod11, fPeriod12)
  VALUES ('6604', '12110001', '', '', '0', 1000, 1100, 1150, 1150, 1150, 1150, 1150, 1150, 1150, 1150, 1150, 1150);
INSERT INTO BG_CtrlFactDatas (cItemCode, cTargetCode, cCaliberKey1, cCaliberCode1, cPeriod, fPeriod1, fPeriod2, fPeriod3, fPeriod4, fPeriod5, fPeriod6, fPeriod7, fPeriod8, fPeriod9, fPeriod10, fPeriod11, fPeriod12)
  VALUES ('6604', '12210001', '', '', '0', 100, 50, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0);
INSERT INTO BG_CtrlFactDatas (cItemCode, cTargetCode, cCaliberKey1, cCaliberCode1, cPeriod, fPeriod1, fPeriod2, fPeriod3, fPeriod4, fPeriod5, fPeriod6, fPeriod7, fPeriod8, fPeriod9, fPeriod10, fPeriod11, fPeriod12)
  VALUES ('6604', '12310001', '', '', '0', 100, 150, 150, 150, 150, 150, 150, 150, 150, 150, 150, 150);
INSERT INTO BG_CtrlFactDatas (cItemCode, cTargetCode, cCaliberKey1, cCaliberCode1, cPeriod, fPeriod1, fPeriod2, fPeriod3, fPeriod4, fPeriod5, fPeriod6, fPeriod7, fPeriod8, fPeriod9, fPeriod10, fPeriod11, fPeriod12)
  VALUES ('6604', '12410001', '', '', '0', 1100, 1150, 1150, 1150, 1150, 1150, 1150, 1150, 1150, 1150, 1150, 1150);
INSERT INTO BG_BudgetDatas (cItemCode, cTargetCode, cCaliberKey1, cCaliberCode1, iPeriodType, bApproved, fPeriod1, fPeriod2, fPeriod3, fPeriod4, fPeriod5, fPeriod6, fPeriod7, fPeriod8, fPeriod9, fPeriod10, fPeriod11, fPeriod12)
  VALUES ('6604', '11110001', '', '', 0, 1, 1000, 1200, 1400, 1400, 1400, 1400, 1400, 1400, 1400, 1400, 1400, 1400);
INSERT INTO BG_BudgetDatas (cItemCode, cTargetCode, cCaliberKey1, cCaliberCode1, iPeriodType, bApproved, fPeriod1, fPeriod2, fPeriod3, fPeriod4, fPeriod5, fPeriod6, fPeriod7, fPeriod8, fPeriod9, fPeriod10, fPeriod11, fPeriod12)
  VALUES ('6604', '11210001', '', '', 0, 1, 200, 200, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0);
INSERT INTO BG_BudgetDatas (cItemCode, cTargetCode, cCaliberKey1, cCaliberCode1, iPeriodType, bApproved, fPeriod1, fPeriod2, fPeriod3, fPeriod4, fPeriod5, fPeriod6, fPeriod7, fPeriod8, fPeriod9, fPeriod10, fPeriod11, fPeriod12)
  VALUES ('6604', '11310001', '', '', 0, 1, 200, 400, 400, 400, 400, 400, 400, 400, 400, 400, 400, 400);
INSERT INTO BG_BudgetDatas (cItemCode, cTargetCode, cCaliberKey1, cCaliberCode1, iPeriodType, bApproved, fPeriod1, fPeriod2, fPeriod3, fPeriod4, fPeriod5, fPeriod6, fPeriod7, fPeriod8, fPeriod9, fPeriod10, fPeriod11, fPeriod12)
  VALUES ('6604', '11410001', '', '', 0, 1, 1200, 1400, 1400, 1400, 1400, 1400, 1400, 1400, 1400, 1400, 1400, 1400);

-- The approver of entertainment claims may approve up to 100 over budget per document;
-- the demo user is told when a claim of theirs was decided.
INSERT INTO BG_MoneyAuth (cItemCode, cUserCode, bIsGroup, fMoney) VALUES ('6602', 'boss', 0, 100);
INSERT INTO BG_CtrlInfoPass (cItemCode, cUserID, bPortal, cAuditInfo) VALUES
  ('6602', 'demo', 1, 'Your entertainment claim was decided');
