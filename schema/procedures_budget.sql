-- Stored procedures of the budget database (applied after budget.sql). A body is T-SQL as the
-- driver translates it: unqualified tables are those of the budget database, and @names are
-- bound from the call's arguments in the order of cParameters.
-- A caliber pair of a stored record covers the pairs of a call when its key is empty, or when
-- a call pair has the same key and a code that begins with the record's code (an empty record
-- code accepts every code): budget and actuals kept at a higher level of a code hierarchy
-- serve the codes below it.

-- Fact data of an item and target group whose calibers cover the given calibers, actual
-- values only. Arguments: item, target group (last three characters of a target code),
-- then key 1, code 1, key 2, code 2, key 3, code 3.
-- Candidates narrows the item's records through BG_CtrlFactDatas_Caliber to those whose
-- first pair can cover the call (an empty or Null key, or a call key with a code that is a
-- prefix of a call code, Prefixes, or Null); the full test then runs on those alone, so the
-- cost follows the records of the caliber, not every record of the item.
INSERT INTO corvane_procedures (cName, cParameters, bHasReturnValue, cBody) VALUES (
'BG_GetCtrlFactDatas',
'@cItemCode nvarchar, @cTargetGroup nvarchar, @cCaliberKey1 nvarchar, @cCaliberCode1 nvarchar, @cCaliberKey2 nvarchar, @cCaliberCode2 nvarchar, @cCaliberKey3 nvarchar, @cCaliberCode3 nvarchar',
0,
'WITH Prefixes (cCode) AS (
  SELECT '''' UNION ALL SELECT @cCaliberCode1 UNION ALL SELECT @cCaliberCode2
  UNION ALL SELECT @cCaliberCode3
  UNION ALL SELECT substring(cCode, 1, len(cCode) - 1) FROM Prefixes WHERE len(cCode) > 1),
Candidates AS (
  SELECT * FROM BG_CtrlFactDatas WHERE cItemCode = @cItemCode
    AND cCaliberKey1 IN (@cCaliberKey1, @cCaliberKey2, @cCaliberKey3) AND cCaliberKey1 <> ''''
    AND cCaliberCode1 IN (SELECT cCode FROM Prefixes)
  UNION ALL SELECT * FROM BG_CtrlFactDatas WHERE cItemCode = @cItemCode
    AND cCaliberKey1 IN (@cCaliberKey1, @cCaliberKey2, @cCaliberKey3) AND cCaliberKey1 <> ''''
    AND cCaliberCode1 IS NULL
  UNION ALL SELECT * FROM BG_CtrlFactDatas WHERE cItemCode = @cItemCode AND cCaliberKey1 = ''''
  UNION ALL SELECT * FROM BG_CtrlFactDatas WHERE cItemCode = @cItemCode AND cCaliberKey1 IS NULL)
SELECT f.cItemCode, f.cTargetCode, f.cCaliberKey1, f.cCaliberKey2, f.cCaliberKey3,
  f.cCaliberCode1, f.cCaliberCode2, f.cCaliberCode3, f.cPeriod,
  f.fPeriod1, f.fPeriod2, f.fPeriod3, f.fPeriod4, f.fPeriod5, f.fPeriod6,
  f.fPeriod7, f.fPeriod8, f.fPeriod9, f.fPeriod10, f.fPeriod11, f.fPeriod12
FROM Candidates f
WHERE f.cItemCode = @cItemCode AND substring(f.cTargetCode, 6, 3) = @cTargetGroup
  AND (COALESCE(f.cCaliberKey1, '''') = ''''
    OR (f.cCaliberKey1 = @cCaliberKey1 AND (COALESCE(f.cCaliberCode1, '''') = '''' OR charindex(f.cCaliberCode1, @cCaliberCode1, 1) = 1))
    OR (f.cCaliberKey1 = @cCaliberKey2 AND (COALESCE(f.cCaliberCode1, '''') = '''' OR charindex(f.cCaliberCode1, @cCaliberCode2, 1) = 1))
    OR (f.cCaliberKey1 = @cCaliberKey3 AND (COALESCE(f.cCaliberCode1, '''') = '''' OR charindex(f.cCaliberCode1, @cCaliberCode3, 1) = 1)))
  AND (COALESCE(f.cCaliberKey2, '''') = ''''
    OR (f.cCaliberKey2 = @cCaliberKey1 AND (COALESCE(f.cCaliberCode2, '''') = '''' OR charindex(f.cCaliberCode2, @cCaliberCode1, 1) = 1))
    OR (f.cCaliberKey2 = @cCaliberKey2 AND (COALESCE(f.cCaliberCode2, '''') = '''' OR charindex(f.cCaliberCode2, @cCaliberCode2, 1) = 1))
    OR (f.cCaliberKey2 = @cCaliberKey3 AND (COALESCE(f.cCaliberCode2, '''') = '''' OR charindex(f.cCaliberCode2, @cCaliberCode3, 1) = 1)))
  AND (COALESCE(f.cCaliberKey3, '''') = ''''
    OR (f.cCaliberKey3 = @cCaliberKey1 AND (COALESCE(f.cCaliberCode3, '''') = '''' OR charindex(f.cCaliberCode3, @cCaliberCode1, 1) = 1))
    OR (f.cCaliberKey3 = @cCaliberKey2 AND (COALESCE(f.cCaliberCode3, '''') = '''' OR charindex(f.cCaliberCode3, @cCaliberCode2, 1) = 1))
    OR (f.cCaliberKey3 = @cCaliberKey3 AND (COALESCE(f.cCaliberCode3, '''') = '''' OR charindex(f.cCaliberCode3, @cCaliberCode3, 1) = 1)))
ORDER BY f.cCaliberKey1, f.cCaliberCode1, f.cCaliberKey2, f.cCaliberCode2,
  f.cCaliberKey3, f.cCaliberCode3, f.cTargetCode');

-- Fact data of an item and target group with exactly the given calibers, each row with the
-- budget of its budget target (the same code with 1 as second character): designPeriod is
-- the budget's design layout as text and Expr1 to Expr12 its periods; both are Null when the
-- target has no budget. Arguments as for BG_GetCtrlFactDatas.
INSERT INTO corvane_procedures (cName, cParameters, bHasReturnValue, cBody) VALUES (
'BG_GetYSKZSJS2',
'@cItemCode nvarchar, @cTargetGroup nvarchar, @cCaliberKey1 nvarchar, @cCaliberCode1 nvarchar, @cCaliberKey2 nvarchar, @cCaliberCode2 nvarchar, @cCaliberKey3 nvarchar, @cCaliberCode3 nvarchar',
0,
'SELECT f.cItemCode, f.cTargetCode, f.cCaliberKey1, f.cCaliberKey2, f.cCaliberKey3,
  f.cCaliberCode1, f.cCaliberCode2, f.cCaliberCode3, f.cPeriod,
  f.fPeriod1, f.fPeriod2, f.fPeriod3, f.fPeriod4, f.fPeriod5, f.fPeriod6,
  f.fPeriod7, f.fPeriod8, f.fPeriod9, f.fPeriod10, f.fPeriod11, f.fPeriod12,
  CAST(b.iPeriodType AS varchar(10)) AS designPeriod,
  b.fPeriod1 AS Expr1, b.fPeriod2 AS Expr2, b.fPeriod3 AS Expr3, b.fPeriod4 AS Expr4,
  b.fPeriod5 AS Expr5, b.fPeriod6 AS Expr6, b.fPeriod7 AS Expr7, b.fPeriod8 AS Expr8,
  b.fPeriod9 AS Expr9, b.fPeriod10 AS Expr10, b.fPeriod11 AS Expr11, b.fPeriod12 AS Expr12
FROM BG_CtrlFactDatas f
LEFT JOIN BG_BudgetDatas b ON b.cItemCode = f.cItemCode
  AND b.cTargetCode = substring(f.cTargetCode, 1, 1) + ''1'' + substring(f.cTargetCode, 3, 6)
  AND b.cCaliberKey1 = f.cCaliberKey1 AND b.cCaliberCode1 = f.cCaliberCode1
  AND b.cCaliberKey2 = f.cCaliberKey2 AND b.cCaliberCode2 = f.cCaliberCode2
  AND b.cCaliberKey3 = f.cCaliberKey3 AND b.cCaliberCode3 = f.cCaliberCode3
WHERE f.cItemCode = @cItemCode AND substring(f.cTargetCode, 6, 3) = @cTargetGroup
  AND f.cCaliberKey1 = @cCaliberKey1 AND f.cCaliberCode1 = @cCaliberCode1
  AND f.cCaliberKey2 = @cCaliberKey2 AND f.cCaliberCode2 = @cCaliberCode2
  AND f.cCaliberKey3 = @cCaliberKey3 AND f.cCaliberCode3 = @cCaliberCode3
ORDER BY f.cTargetCode');

-- Returns how many budget records of an item and budget target code whose calibers cover the
-- given calibers are not yet approved (greater than 0: the budget behind a document is not
-- approved). Arguments: item, budget target code, key 1, code 1, key 2, code 2, key 3,
-- code 3, the period layout and the period of the check; approval is kept per record for the
-- whole year, so the last two do not narrow the count.
INSERT INTO corvane_procedures (cName, cParameters, bHasReturnValue, cBody) VALUES (
'BG_CheckApproveForBGCtrl',
'@cItemCode nvarchar, @cTargetCode nvarchar, @cCaliberKey1 nvarchar, @cCaliberCode1 nvarchar, @cCaliberKey2 nvarchar, @cCaliberCode2 nvarchar, @cCaliberKey3 nvarchar, @cCaliberCode3 nvarchar, @iPeriodType smallint, @iPeriod smallint',
1,
'SELECT COUNT(*) AS iNotApproved
FROM BG_BudgetDatas b
WHERE b.cItemCode = @cItemCode AND b.cTargetCode = @cTargetCode AND b.bApproved = 0
  AND (COALESCE(b.cCaliberKey1, '''') = ''''
    OR (b.cCaliberKey1 = @cCaliberKey1 AND (COALESCE(b.cCaliberCode1, '''') = '''' OR charindex(b.cCaliberCode1, @cCaliberCode1, 1) = 1))
    OR (b.cCaliberKey1 = @cCaliberKey2 AND (COALESCE(b.cCaliberCode1, '''') = '''' OR charindex(b.cCaliberCode1, @cCaliberCode2, 1) = 1))
    OR (b.cCaliberKey1 = @cCaliberKey3 AND (COALESCE(b.cCaliberCode1, '''') = '''' OR charindex(b.cCaliberCode1, @cCaliberCode3, 1) = 1)))
  AND (COALESCE(b.cCaliberKey2, '''') = ''''
    OR (b.cCaliberKey2 = @cCaliberKey1 AND (COALESCE(b.cCaliberCode2, '''') = '''' OR charindex(b.cCaliberCode2, @cCaliberCode1, 1) = 1))
    OR (b.cCaliberKey2 = @cCaliberKey2 AND (COALESCE(b.cCaliberCode2, '''') = '''' OR charindex(b.cCaliberCode2, @cCaliberCode2, 1) = 1))
    OR (b.cCaliberKey2 = @cCaliberKey3 AND (COALESCE(b.cCaliberCode2, '''') = '''' OR charindex(b.cCaliberCode2, @cCaliberCode3, 1) = 1)))
  AND (COALESCE(b.cCaliberKey3, '''') = ''''
    OR (b.cCaliberKey3 = @cCaliberKey1 AND (COALESCE(b.cCaliberCode3, '''') = '''' OR charindex(b.cCaliberCode3, @cCaliberCode1, 1) = 1))
    OR (b.cCaliberKey3 = @cCaliberKey2 AND (COALESCE(b.cCaliberCode3, '''') = '''' OR charindex(b.cCaliberCode3, @cCaliberCode2, 1) = 1))
    OR (b.cCaliberKey3 = @cCaliberKey3 AND (COALESCE(b.cCaliberCode3, '''') = '''' OR charindex(b.cCaliberCode3, @cCaliberCode3, 1) = 1)))');
