-- SQL Server form of schema/procedures_budget.sql: the stored procedures of the budget
-- database (run after budget.sql, batch by batch). Same parameters, rows and return values
-- as the embedded ones.
-- A caliber pair of a stored record covers the pairs of a call when its key is empty, or
-- when a call pair has the same key and a code that begins with the record's code (an
-- empty record code accepts every code): budget and actuals kept at a higher level of a
-- code hierarchy serve the codes below it.
-- The check reads fact data inside the transaction in which it posts. So the fact reads
-- here take update locks held to the end of that transaction (UPDLOCK, HOLDLOCK): a second
-- check of the same records waits until the first has posted and committed, and then reads
-- what it posted. Shared locks alone (SERIALIZABLE) would let both read, and then each
-- wait for the other to post: a deadlock.

-- Fact data of an item and target group whose calibers cover the given calibers, actual
-- values only. Arguments: item, target group (last three characters of a target code),
-- then key 1, code 1, key 2, code 2, key 3, code 3.
CREATE PROCEDURE dbo.BG_GetCtrlFactDatas
  @cItemCode nvarchar(100), @cTargetGroup nvarchar(100),
  @cCaliberKey1 nvarchar(100), @cCaliberCode1 nvarchar(100),
  @cCaliberKey2 nvarchar(100), @cCaliberCode2 nvarchar(100),
  @cCaliberKey3 nvarchar(100), @cCaliberCode3 nvarchar(100)
AS
BEGIN
  SET NOCOUNT ON;
  SELECT f.cItemCode, f.cTargetCode, f.cCaliberKey1, f.cCaliberKey2, f.cCaliberKey3,
    f.cCaliberCode1, f.cCaliberCode2, f.cCaliberCode3, f.cPeriod,
    f.fPeriod1, f.fPeriod2, f.fPeriod3, f.fPeriod4, f.fPeriod5, f.fPeriod6,
    f.fPeriod7, f.fPeriod8, f.fPeriod9, f.fPeriod10, f.fPeriod11, f.fPeriod12
  FROM dbo.BG_CtrlFactDatas f WITH (UPDLOCK, HOLDLOCK)
  WHERE f.cItemCode = @cItemCode AND substring(f.cTargetCode, 6, 3) = @cTargetGroup
    AND (COALESCE(f.cCaliberKey1, N'') = N''
      OR (f.cCaliberKey1 = @cCaliberKey1 AND (COALESCE(f.cCaliberCode1, N'') = N'' OR charindex(f.cCaliberCode1, @cCaliberCode1, 1) = 1))
      OR (f.cCaliberKey1 = @cCaliberKey2 AND (COALESCE(f.cCaliberCode1, N'') = N'' OR charindex(f.cCaliberCode1, @cCaliberCode2, 1) = 1))
      OR (f.cCaliberKey1 = @cCaliberKey3 AND (COALESCE(f.cCaliberCode1, N'') = N'' OR charindex(f.cCaliberCode1, @cCaliberCode3, 1) = 1)))
    AND (COALESCE(f.cCaliberKey2, N'') = N''
      OR (f.cCaliberKey2 = @cCaliberKey1 AND (COALESCE(f.cCaliberCode2, N'') = N'' OR charindex(f.cCaliberCode2, @cCaliberCode1, 1) = 1))
      OR (f.cCaliberKey2 = @cCaliberKey2 AND (COALESCE(f.cCaliberCode2, N'') = N'' OR charindex(f.cCaliberCode2, @cCaliberCode2, 1) = 1))
      OR (f.cCaliberKey2 = @cCaliberKey3 AND (COALESCE(f.cCaliberCode2, N'') = N'' OR charindex(f.cCaliberCode2, @cCaliberCode3, 1) = 1)))
    AND (COALESCE(f.cCaliberKey3, N'') = N''
      OR (f.cCaliberKey3 = @cCaliberKey1 AND (COALESCE(f.cCaliberCode3, N'') = N'' OR charindex(f.cCaliberCode3, @cCaliberCode1, 1) = 1))
      OR (f.cCaliberKey3 = @cCaliberKey2 AND (COALESCE(f.cCaliberCode3, N'') = N'' OR charindex(f.cCaliberCode3, @cCaliberCode2, 1) = 1))
      OR (f.cCaliberKey3 = @cCaliberKey3 AND (COALESCE(f.cCaliberCode3, N'') = N'' OR charindex(f.cCaliberCode3, @cCaliberCode3, 1) = 1)))
  ORDER BY f.cCaliberKey1, f.cCaliberCode1, f.cCaliberKey2, f.cCaliberCode2,
    f.cCaliberKey3, f.cCaliberCode3, f.cTargetCode;
END
GO

-- Fact data of an item and target group with exactly the given calibers, each row with the
-- budget of its budget target (the same code with 1 as second character): designPeriod is
-- the budget's design layout as text and Expr1 to Expr12 its periods; both are Null when
-- the target has no budget. Arguments as for BG_GetCtrlFactDatas.
CREATE PROCEDURE dbo.BG_GetYSKZSJS2
  @cItemCode nvarchar(100), @cTargetGroup nvarchar(100),
  @cCaliberKey1 nvarchar(100), @cCaliberCode1 nvarchar(100),
  @cCaliberKey2 nvarchar(100), @cCaliberCode2 nvarchar(100),
  @cCaliberKey3 nvarchar(100), @cCaliberCode3 nvarchar(100)
AS
BEGIN
  SET NOCOUNT ON;
  SELECT f.cItemCode, f.cTargetCode, f.cCaliberKey1, f.cCaliberKey2, f.cCaliberKey3,
    f.cCaliberCode1, f.cCaliberCode2, f.cCaliberCode3, f.cPeriod,
    f.fPeriod1, f.fPeriod2, f.fPeriod3, f.fPeriod4, f.fPeriod5, f.fPeriod6,
    f.fPeriod7, f.fPeriod8, f.fPeriod9, f.fPeriod10, f.fPeriod11, f.fPeriod12,
    CAST(b.iPeriodType AS varchar(10)) AS designPeriod,
    b.fPeriod1 AS Expr1, b.fPeriod2 AS Expr2, b.fPeriod3 AS Expr3, b.fPeriod4 AS Expr4,
    b.fPeriod5 AS Expr5, b.fPeriod6 AS Expr6, b.fPeriod7 AS Expr7, b.fPeriod8 AS Expr8,
    b.fPeriod9 AS Expr9, b.fPeriod10 AS Expr10, b.fPeriod11 AS Expr11, b.fPeriod12 AS Expr12
  FROM dbo.BG_CtrlFactDatas f WITH (UPDLOCK, HOLDLOCK)
  LEFT JOIN dbo.BG_BudgetDatas b ON b.cItemCode = f.cItemCode
    AND b.cTargetCode = substring(f.cTargetCode, 1, 1) + N'1' + substring(f.cTargetCode, 3, 6)
    AND b.cCaliberKey1 = f.cCaliberKey1 AND b.cCaliberCode1 = f.cCaliberCode1
    AND b.cCaliberKey2 = f.cCaliberKey2 AND b.cCaliberCode2 = f.cCaliberCode2
    AND b.cCaliberKey3 = f.cCaliberKey3 AND b.cCaliberCode3 = f.cCaliberCode3
  WHERE f.cItemCode = @cItemCode AND substring(f.cTargetCode, 6, 3) = @cTargetGroup
    AND f.cCaliberKey1 = @cCaliberKey1 AND f.cCaliberCode1 = @cCaliberCode1
    AND f.cCaliberKey2 = @cCaliberKey2 AND f.cCaliberCode2 = @cCaliberCode2
    AND f.cCaliberKey3 = @cCaliberKey3 AND f.cCaliberCode3 = @cCaliberCode3
  ORDER BY f.cTargetCode;
END
GO

-- Returns (and selects as iNotApproved) how many budget records of an item and budget
-- target code whose calibers cover the given calibers are not yet approved (greater than
-- 0: the budget behind a document is not approved). Arguments: item, budget target code,
-- key 1, code 1, key 2, code 2, key 3, code 3, the period layout and the period of the
-- check; approval is kept per record for the whole year, so the last two do not narrow
-- the count. It reads budget data only, which the check does not write: no lock hints.
CREATE PROCEDURE dbo.BG_CheckApproveForBGCtrl
  @cItemCode nvarchar(100), @cTargetCode nvarchar(100),
  @cCaliberKey1 nvarchar(100), @cCaliberCode1 nvarchar(100),
  @cCaliberKey2 nvarchar(100), @cCaliberCode2 nvarchar(100),
  @cCaliberKey3 nvarchar(100), @cCaliberCode3 nvarchar(100),
  @iPeriodType smallint, @iPeriod smallint
AS
BEGIN
  SET NOCOUNT ON;
  DECLARE @iNotApproved int;
  SELECT @iNotApproved = COUNT(*)
  FROM dbo.BG_BudgetDatas b
  WHERE b.cItemCode = @cItemCode AND b.cTargetCode = @cTargetCode AND b.bApproved = 0
    AND (COALESCE(b.cCaliberKey1, N'') = N''
      OR (b.cCaliberKey1 = @cCaliberKey1 AND (COALESCE(b.cCaliberCode1, N'') = N'' OR charindex(b.cCaliberCode1, @cCaliberCode1, 1) = 1))
      OR (b.cCaliberKey1 = @cCaliberKey2 AND (COALESCE(b.cCaliberCode1, N'') = N'' OR charindex(b.cCaliberCode1, @cCaliberCode2, 1) = 1))
      OR (b.cCaliberKey1 = @cCaliberKey3 AND (COALESCE(b.cCaliberCode1, N'') = N'' OR charindex(b.cCaliberCode1, @cCaliberCode3, 1) = 1)))
    AND (COALESCE(b.cCaliberKey2, N'') = N''
      OR (b.cCaliberKey2 = @cCaliberKey1 AND (COALESCE(b.cCaliberCode2, N'') = N'' OR charindex(b.cCaliberCode2, @cCaliberCode1, 1) = 1))
      OR (b.cCaliberKey2 = @cCaliberKey2 AND (COALESCE(b.cCaliberCode2, N'') = N'' OR charindex(b.cCaliberCode2, @cCaliberCode2, 1) = 1))
      OR (b.cCaliberKey2 = @cCaliberKey3 AND (COALESCE(b.cCaliberCode2, N'') = N'' OR charindex(b.cCaliberCode2, @cCaliberCode3, 1) = 1)))
    AND (COALESCE(b.cCaliberKey3, N'') = N''
      OR (b.cCaliberKey3 = @cCaliberKey1 AND (COALESCE(b.cCaliberCode3, N'') = N'' OR charindex(b.cCaliberCode3, @cCaliberCode1, 1) = 1))
      OR (b.cCaliberKey3 = @cCaliberKey2 AND (COALESCE(b.cCaliberCode3, N'') = N'' OR charindex(b.cCaliberCode3, @cCaliberCode2, 1) = 1))
      OR (b.cCaliberKey3 = @cCaliberKey3 AND (COALESCE(b.cCaliberCode3, N'') = N'' OR charindex(b.cCaliberCode3, @cCaliberCode3, 1) = 1)));
  SELECT @iNotApproved AS iNotApproved;
  RETURN @iNotApproved;
END
GO
